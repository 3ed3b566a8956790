// Whether a surface shows what it draws: a copy into the window that touched no pixel means its buffers could not be made.
#include "Internal.h"

#include <algorithm>
#include <cstdio>

namespace luahost {

using hostsim::Ref;

namespace {

// A surface draws into buffers of its view's size and, around them, a tile buffer a tile larger on
// each side; at Depth 32 they take 3 bytes a pixel, at 16 two, at 8 one, each row a whole number of
// 4-byte words. A view is at most 32 576 pixels each way (the rest of a larger control shows nothing).
constexpr int64_t kTile = 64, kLargestView = 32576;

int64_t bitmapBytes(int64_t width, int64_t height, int bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4 * height; }

int64_t tileBufferSide(int64_t view) { return ((view + kTile - 1) / kTile + 2) * kTile; }

}  // namespace

int64_t surfaceBytes(int width, int height, int depth) {
    if (width < 1 || height < 1 || depth < 1) return 0;
    const int64_t w = std::min<int64_t>(width, kLargestView), h = std::min<int64_t>(height, kLargestView);
    const int bits = depth > 16 ? 24 : depth > 8 ? 16 : 8;
    return bitmapBytes(w, h, bits) + bitmapBytes(tileBufferSide(w), tileBufferSide(h), bits);
}

void LuaHost::Impl::checkShown(Ref control) {
    const int requests = host.windowDCRequests();
    if (requests == checkedRequests) return;
    // Where the window's context collects no bounds, a copy is known only by the pixels it changed,
    // and a frame like the picture under it would look like a surface that shows nothing.
    if (!host.windowCopiesExact()) return;
    const bool copied = !host.windowCopies(checkedRequests).empty();
    checkedRequests = requests;
    auto it = controls.find(control);
    if (it == controls.end() || it->second.closed || !host.object(control)) return;
    ControlState& state = it->second;
    // A control wholly outside the window copies nothing however well it draws.
    const host::HostRect r = host.bounds(control);
    const Ref window = host.window();
    if (!window || r.right <= 0 || r.bottom <= 0 || r.left >= host.width(window) || r.top >= host.height(window) ||
        r.right <= r.left || r.bottom <= r.top)
        return;
    int depth = 32;
    if (const ClassInfo* cls = classOf(control))
        for (const PropertyInfo& p : cls->properties)
            if (p.name == "Depth") depth = static_cast<int>(host.get(control, p.name));
    // Depth 0 draws nothing by design: nothing is missing.
    if (depth <= 0) return;
    state.shows = copied;
    if (copied || state.warned) return;
    state.warned = true;
    const int width = r.right - r.left, height = r.bottom - r.top;
    const ClassInfo* cls = classOf(control);
    const std::string text = "the " + (cls ? cls->name : std::string("control")) +
                             (state.openedAt.empty() ? "" : " opened at " + state.openedAt) + " shows nothing: its buffers for " +
                             std::to_string(width) + " x " + std::to_string(height) + " at Depth " + std::to_string(depth) + " (" +
                             std::to_string((surfaceBytes(width, height, depth) + 500000) / 1000000) + " MB) could not be made";
    if (options.warningLine) {
        options.warningLine(text);
    } else {
        std::fflush(stdout);
        std::fprintf(stderr, "tarnwick_play: warning: %s\n", text.c_str());
    }
}

bool LuaHost::Impl::surfaceShows(Ref control) const {
    auto it = controls.find(control);
    return it != controls.end() && !it->second.closed && it->second.shows;
}

}  // namespace luahost
