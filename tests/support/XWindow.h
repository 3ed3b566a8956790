// The top-level X window of a given name, for the small tools that act on the live window.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstring>
#include <thread>

// Searches the tree below `under`, depth first; 0 when no window has that name.
inline Window findWindow(Display* display, Window under, const char* name) {
    char* title = nullptr;
    if (XFetchName(display, under, &title) && title) {
        const bool same = std::strcmp(title, name) == 0;
        XFree(title);
        if (same) return under;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = findWindow(display, children[i], name);
    if (children) XFree(children);
    return found;
}

// Another program's window may go away between the listing of its parent's children and the
// question of its name, which Xlib's own handler would end the tool for: it is not the one sought.
inline XErrorHandler& otherXErrors() {
    static XErrorHandler handler = nullptr;
    return handler;
}
inline int skipVanishedWindows(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow) return 0;
    return otherXErrors() ? otherXErrors()(display, error) : 0;
}
inline Window searchWindow(Display* display, const char* name) {
    otherXErrors() = XSetErrorHandler(skipVanishedWindows);
    const Window found = findWindow(display, DefaultRootWindow(display), name);
    XSync(display, False);  // the search's errors arrive while its handler is on
    XSetErrorHandler(otherXErrors());
    return found;
}

// The window of that name, waited for up to 20 s: under load the X server may show a window well
// after the program that made it has said so.
inline Window awaitWindow(Display* display, const char* name) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        if (const Window found = searchWindow(display, name)) return found;
        if (std::chrono::steady_clock::now() > until) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
