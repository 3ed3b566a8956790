// window_keys: presses or releases keys, or the left mouse button, in the top-level X window of the given name, as the keyboard would.
#include "../support/XWindow.h"

#include <cstdio>
#include <cstring>


int main(int argc, char** argv) {
    // Arguments after NAME come in KEY and state pairs, so argc is even: 4 for one key, 6 for two.
    // An odd count means a pair is incomplete.
    if (argc < 4 || argc % 2) {
        std::fprintf(stderr, "usage: window_keys NAME KEY down|up [KEY down|up ...]   (KEY as X names it: Right, Escape, a; or button, the left mouse button)\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_keys: no display\n");
        return 2;
    }
    const Window window = awaitWindow(display, argv[1]);
    if (!window) {
        std::fprintf(stderr, "window_keys: no window named %s\n", argv[1]);
        XCloseDisplay(display);
        return 1;
    }
    // A pair that fails sets this to 1 and the loop goes on, so later pairs are still sent.
    int status = 0;
    for (int i = 2; i + 1 < argc; i += 2) {
        const bool down = std::strcmp(argv[i + 1], "down") == 0;
        // Tested before the keysym lookup, so "button" is never looked up as a key name.
        if (std::strcmp(argv[i], "button") == 0) {
            XEvent event{};
            event.xbutton.type = down ? ButtonPress : ButtonRelease;
            event.xbutton.display = display;
            event.xbutton.window = window;
            event.xbutton.root = DefaultRootWindow(display);
            event.xbutton.time = CurrentTime;
            event.xbutton.x = event.xbutton.y = 8;
            event.xbutton.same_screen = True;
            event.xbutton.button = Button1;
            // The mask has to match the event's type, since the server delivers a sent event to
            // the clients that selected that mask. A zero result means Xlib could not encode the
            // event.
            if (!XSendEvent(display, window, True, down ? ButtonPressMask : ButtonReleaseMask, &event)) status = 1;
            continue;
        }
        const KeySym symbol = XStringToKeysym(argv[i]);
        // An unknown name and a keysym that no key of this keyboard carries both end as code 0,
        // which is no valid keycode.
        const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
        if (!code) {
            std::fprintf(stderr, "window_keys: no key %s\n", argv[i]);
            status = 1;
            continue;
        }
        XEvent event{};
        event.xkey.type = down ? KeyPress : KeyRelease;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.subwindow = None;
        event.xkey.time = CurrentTime;
        event.xkey.same_screen = True;
        // The zeroed event leaves the modifier state at 0, so a key goes out as if no Shift or
        // Control were held.
        event.xkey.keycode = code;
        if (!XSendEvent(display, window, True, down ? KeyPressMask : KeyReleaseMask, &event)) status = 1;
    }
    // Closing the display also flushes the requests still buffered, so the last events reach the
    // server before the process exits.
    XCloseDisplay(display);
    return status;
}
