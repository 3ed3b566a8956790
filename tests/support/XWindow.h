// The top-level X window of a given name, for the small tools that act on the live window.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <ctime>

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

// The window may be mapped a while after the program said it opened it (long under a loaded or
// emulated machine): looks again until it is there, 30 s at most.
inline Window waitForWindow(Display* display, const char* name) {
    for (int tries = 0; tries < 300; ++tries) {
        if (Window found = findWindow(display, DefaultRootWindow(display), name)) return found;
        const timespec pause{0, 100 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return 0;
}
