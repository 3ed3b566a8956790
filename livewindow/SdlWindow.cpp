// The live window through SDL2: the frame copied into the window's own surface, its keys, its overlay and its close.
#include <SDL.h>

#include <cstdlib>

#include "LiveWindow.h"

namespace livewindow {

namespace {

// The Windows virtual-key code of a key by its place on the keyboard, or 0.
int virtualKey(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return 'A' + (code - SDL_SCANCODE_A);
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return '1' + (code - SDL_SCANCODE_1);
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return 0x70 + (code - SDL_SCANCODE_F1);
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) return 0x61 + (code - SDL_SCANCODE_KP_1);
    switch (code) {
        case SDL_SCANCODE_0: return '0';
        case SDL_SCANCODE_KP_0: return 0x60;
        case SDL_SCANCODE_LEFT: return 0x25;
        case SDL_SCANCODE_UP: return 0x26;
        case SDL_SCANCODE_RIGHT: return 0x27;
        case SDL_SCANCODE_DOWN: return 0x28;
        case SDL_SCANCODE_SPACE: return 0x20;
        case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return 0x0D;
        case SDL_SCANCODE_ESCAPE: return 0x1B;
        case SDL_SCANCODE_TAB: return 0x09;
        case SDL_SCANCODE_BACKSPACE: return 0x08;
        case SDL_SCANCODE_LSHIFT: return 0xA0;
        case SDL_SCANCODE_RSHIFT: return 0xA1;
        case SDL_SCANCODE_LCTRL: return 0xA2;
        case SDL_SCANCODE_RCTRL: return 0xA3;
        case SDL_SCANCODE_LALT: return 0xA4;
        case SDL_SCANCODE_RALT: return 0xA5;
        case SDL_SCANCODE_INSERT: return 0x2D;
        case SDL_SCANCODE_DELETE: return 0x2E;
        case SDL_SCANCODE_HOME: return 0x24;
        case SDL_SCANCODE_END: return 0x23;
        case SDL_SCANCODE_PAGEUP: return 0x21;
        case SDL_SCANCODE_PAGEDOWN: return 0x22;
        default: return 0;
    }
}

class SdlWindow : public LiveWindow {
public:
    SdlWindow(hostsim::Host& host, SDL_Window* window, int width, int height)
        : host_(host), window_(window), width_(width), height_(height) {}
    ~SdlWindow() override {
        SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    void show() override {
        std::vector<uint32_t> pixels = host_.pixels(host_.window());
        if (pixels.size() != static_cast<size_t>(width_) * height_) return;
        shown_ = std::move(pixels);
        present();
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
    // The last frame, with the overlay over it while that is shown.
    void present() {
        // The window's surface may be replaced after a resize or an expose: ask for it every time.
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface || shown_.empty()) return;
        const std::vector<uint32_t>* pixels = &shown_;
        if (overlay_ && overlay_->shown) {
            decorated_ = shown_;
            overlay_->draw(decorated_, width_, height_);
            pixels = &decorated_;
        }
        // 0xRRGGBB words with an unused top byte are SDL's RGB888; the surface's format is the display's.
        SDL_ConvertPixels(width_, height_, SDL_PIXELFORMAT_RGB888, pixels->data(), width_ * 4, surface->format->format,
                          surface->pixels, surface->pitch);
        SDL_UpdateWindowSurface(window_);
    }

    void handle(const SDL_Event& event) {
        if (event.type == SDL_QUIT) closed_ = true;
        const bool key = (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && !event.key.repeat;
        if (key && event.key.keysym.scancode == SDL_SCANCODE_F2 && overlay_) {
            if (event.type == SDL_KEYDOWN) {
                overlay_->shown = !overlay_->shown;
                present();
            }
            return;
        }
        // A held key repeats its press; the key state only needs the first.
        if (key && onKey)
            if (const int code = virtualKey(event.key.keysym.scancode)) onKey(code, event.type == SDL_KEYDOWN);
        if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT && onClick) onClick();
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
        // Uncovered parts of the window are shown again from the last frame.
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) present();
    }

    hostsim::Host& host_;
    SDL_Window* window_;
    int width_, height_;
    bool closed_ = false;
    std::vector<uint32_t> shown_;
    std::vector<uint32_t> decorated_;
};

}  // namespace

std::unique_ptr<LiveWindow> LiveWindow::open(hostsim::Host& host, const std::string& title, int width, int height, std::string& why) {
    host.openWindow(width, height);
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
    return std::make_unique<SdlWindow>(host, window, width, height);
}

}  // namespace livewindow
