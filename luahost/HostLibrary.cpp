// The host library: host.close, host.isClosed, host.openWindow, host.time, host.makeFolder, host.live, host.windowCopies, host.surfaceOK.
#include "Internal.h"

#include <filesystem>

namespace luahost {

namespace {

int hostClose(lua_State* L) {
    LuaHost::Impl& I = impl(L);
    Box* box = toBox(L, 1);
    if (!box || lua_gettop(L) != 1) return luaL_error(L, "host.close takes one object of the host's, not %s", describe(L, 1).c_str());
    if (box->borrow) return luaL_error(L, "host.close: a handler's Graphics belongs to its event");
    if (box->kind == BoxKind::Instance && box->cls->isControl) {
        // Inside a plug-in call (a handler) the control closes where nothing of it is under way: at the
        // run loop's next turn, or when the outermost call returns. Its handlers are not called meanwhile.
        if (I.depth > 0) {
            I.closeRequests.insert(box->ref);
            I.host.post([&I] { I.flushCloseRequests(); });
        } else {
            I.closeControl(box->ref, "is closed (host.close)");
            I.afterCall(L);
        }
    }
    closeBox(L, box, "is closed (host.close)");
    return 0;
}

int hostIsClosed(lua_State* L) {
    const Box* box = toBox(L, 1);
    if (!box) return luaL_error(L, "host.isClosed takes one object of the host's, not %s", describe(L, 1).c_str());
    lua_pushboolean(L, unusable(impl(L), box) != nullptr);
    return 1;
}

int hostOpenWindow(lua_State* L) {
    LuaHost::Impl& I = impl(L);
    int32_t w, h;
    if (!toInteger(L, 1, w) || !toInteger(L, 2, h) || w < 1 || h < 1 || w > 8192 || h > 8192)
        return luaL_error(L, "host.openWindow(width, height [, title]) takes a size of 1 to 8192 pixels each way");
    if (I.host.window()) return luaL_error(L, "host.openWindow: the window is open already (one per program, opened by the first control if not before)");
    I.openWindow(L, w, h, luaL_optstring(L, 3, I.options.title.c_str()));
    return 0;
}

// Seconds since the host started, from a clock that only goes forward.
int hostTime(lua_State* L) {
    const auto elapsed = std::chrono::steady_clock::now() - impl(L).started;
    lua_pushnumber(L, std::chrono::duration<double>(elapsed).count());
    return 1;
}

int hostMakeFolder(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) return luaL_error(L, "host.makeFolder: cannot make %s: %s", path, error.message().c_str());
    return 0;
}

int hostLive(lua_State* L) {
    lua_pushboolean(L, impl(L).liveOpen());
    return 1;
}

// Whether the surface's buffers exist, as far as its copies into the window tell: false once a copy
// it made reached no pixel of the window, true again when one does.
int hostSurfaceOK(lua_State* L) {
    const Box* box = toBox(L, 1);
    if (!box || box->kind != BoxKind::Instance || !box->cls->isControl)
        return luaL_error(L, "host.surfaceOK takes a control, not %s", describe(L, 1).c_str());
    if (const char* why = unusable(impl(L), box)) return luaL_error(L, "host.surfaceOK: this %s %s", box->cls->name.c_str(), why);
    lua_pushboolean(L, impl(L).surfaceShows(box->ref));
    return 1;
}

int hostWindowCopies(lua_State* L) {
    lua_pushinteger(L, impl(L).host.windowDCRequests());
    return 1;
}

}  // namespace

void openHostLibrary(lua_State* L) {
    lua_getglobal(L, "host");
    const luaL_Reg functions[] = {{"close", hostClose},           {"isClosed", hostIsClosed},
                                  {"openWindow", hostOpenWindow}, {"windowCopies", hostWindowCopies},
                                  {"live", hostLive},             {"time", hostTime},
                                  {"makeFolder", hostMakeFolder}, {"surfaceOK", hostSurfaceOK},
                                  {nullptr, nullptr}};
    luaL_setfuncs(L, functions, 0);
    lua_pop(L, 1);
}

}  // namespace luahost
