// window_close: asks the top-level X window of the given name to close, as a window manager's close button does.
#include "../support/XWindow.h"

#include <cstdio>
#include <cstring>


int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_close NAME\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_close: no display\n");
        return 2;
    }
    const Window window = awaitWindow(display, argv[1]);
    if (!window) {
        std::fprintf(stderr, "window_close: no window named %s\n", argv[1]);
        XCloseDisplay(display);
        return 1;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XCloseDisplay(display);
    return sent ? 0 : 1;
}
