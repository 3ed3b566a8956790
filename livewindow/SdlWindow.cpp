// The live window through SDL2: the frame copied into the window's own surface, and its close.
#include <SDL.h>

#include <cstdlib>

#include "LiveWindow.h"

namespace demo {

namespace {

class SdlWindow : public LiveWindow {
public:
    SdlWindow(SDL_Window* window, int width, int height) : window_(window), width_(width), height_(height) {}
    ~SdlWindow() override {
        SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    void show(const std::vector<uint32_t>& pixels) override {
        // The window's surface may be replaced after a resize or an expose: ask for it every time.
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface || pixels.size() != static_cast<size_t>(width_) * height_) return;
        // 0xRRGGBB words with an unused top byte are SDL's RGB888; the surface's format is the display's.
        SDL_ConvertPixels(width_, height_, SDL_PIXELFORMAT_RGB888, pixels.data(), width_ * 4, surface->format->format,
                          surface->pixels, surface->pitch);
        SDL_UpdateWindowSurface(window_);
        shown_ = pixels;
    }

    bool poll() override {
        SDL_Event event;
        while (SDL_PollEvent(&event)) handle(event);
        return !closed_;
    }

    void waitForClose() override {
        SDL_Event event;
        while (!closed_ && SDL_WaitEvent(&event)) handle(event);
    }

private:
    void handle(const SDL_Event& event) {
        if (event.type == SDL_QUIT) closed_ = true;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
        // Uncovered parts of the window are shown again from the last frame.
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED && !shown_.empty()) {
            std::vector<uint32_t> last = shown_;
            show(last);
        }
    }

    SDL_Window* window_;
    int width_, height_;
    bool closed_ = false;
    std::vector<uint32_t> shown_;
};

}  // namespace

std::unique_ptr<LiveWindow> LiveWindow::open(const std::string& title, int width, int height, std::string& why) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        why = "no display";
        return nullptr;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        why = std::string("SDL cannot start its video: ") + SDL_GetError();
        return nullptr;
    }
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
    if (!window) {
        why = std::string("SDL cannot open a window: ") + SDL_GetError();
        SDL_Quit();
        return nullptr;
    }
    return std::make_unique<SdlWindow>(window, width, height);
}

}  // namespace demo
