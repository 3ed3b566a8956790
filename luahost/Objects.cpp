// The host's objects in Lua: the boxes that hold their references, the cache that keeps one box per reference, and an instance's metatable.
#include "Internal.h"

#include <algorithm>

namespace luahost {

using hostsim::Ref;

namespace {

// Registry keys: their addresses name them.
char kCacheKey, kOursKey;

int noSuchMember(lua_State* L, const Box* box, bool assigning) {
    const char* key = lua_tostring(L, 2);
    if (!key) return luaL_error(L, "%s has members named by strings, not %s", box->cls->name.c_str(), describe(L, 2).c_str());
    if (assigning && lua_type(L, -1) == LUA_TFUNCTION)
        return luaL_error(L, "%s.%s is a method: it cannot be assigned", box->cls->name.c_str(), key);
    return luaL_error(L, "%s has no property, method or event named %s", box->cls->name.c_str(), key);
}

// Only instances reach here: pictures and graphics objects have metatables of their own.
int closedError(lua_State* L, const Box* box, const char* why) {
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : "?";
    return luaL_error(L, "%s.%s: this %s %s", box->cls->name.c_str(), key, box->cls->name.c_str(), why);
}

int objectIndex(lua_State* L) {
    Box* box = static_cast<Box*>(lua_touserdata(L, 1));
    lua_pushvalue(L, 2);
    const int type = lua_rawget(L, lua_upvalueindex(1));
    // A method of a closed object is still found, and its call raises the error: so that
    // pcall(surface.Update, surface) catches it rather than the lookup outside the pcall.
    if (type == LUA_TFUNCTION) return 1;
    if (const char* why = unusable(impl(L), box)) return closedError(L, box, why);
    if (type != LUA_TLIGHTUSERDATA) return noSuchMember(L, box, false);
    const Member* m = static_cast<const Member*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return getMember(L, box, *m);
}

int objectNewIndex(lua_State* L) {
    Box* box = static_cast<Box*>(lua_touserdata(L, 1));
    if (const char* why = unusable(impl(L), box)) return closedError(L, box, why);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TLIGHTUSERDATA) return noSuchMember(L, box, true);
    const Member* m = static_cast<const Member*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return setMember(L, box, *m, 3);
}

}  // namespace

void openObjects(lua_State* L) {
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kCacheKey);
}

int pushCached(lua_State* L, Ref ref) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kCacheKey);
    const int type = lua_rawgetp(L, -1, ref);
    lua_remove(L, -2);
    return type;
}

void forgetCached(lua_State* L, const Box* box) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kCacheKey);
    if (lua_rawgetp(L, -1, box->ref) == LUA_TUSERDATA && lua_touserdata(L, -1) == box) {
        lua_pushnil(L);
        lua_rawsetp(L, -3, box->ref);
    }
    lua_pop(L, 2);
}

void closeBox(lua_State* L, Box* box, const char* why) {
    if (box->closed) return;
    box->closed = true;
    box->closedWhy = why;
    // Out of the cache: the reference handed out again later is a new, open object.
    forgetCached(L, box);
    // A control is let go by the collector, after its close; anything else is given back now.
    if (box->owned && !(box->kind == BoxKind::Instance && box->cls->isControl)) {
        box->owned = false;
        impl(L).host.release(box->ref);
    }
}

int newClassMetatable(lua_State* L, const ClassInfo* cls, int names) {
    lua_newtable(L);
    markHostMetatable(L);
    lua_pushvalue(L, names);
    lua_pushcclosure(L, objectIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, names);
    lua_pushcclosure(L, objectNewIndex, 1);
    lua_setfield(L, -2, "__newindex");
    setBoxMetamethods(L);
    lua_pushstring(L, cls->name.c_str());
    lua_setfield(L, -2, "__name");
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

int boxGc(lua_State* L) {
    Box* box = static_cast<Box*>(lua_touserdata(L, 1));
    if (!box || box->tag != kBoxTag || !box->owned) return 0;
    box->owned = false;
    LuaHost::Impl& I = impl(L);
    // A control is closed and let go where no plug-in code is under way; anything else goes now.
    if (box->kind == BoxKind::Instance && box->cls->isControl) I.collectedControls.push_back(box->ref);
    else I.host.release(box->ref);
    return 0;
}

int boxToString(lua_State* L) {
    const Box* box = static_cast<const Box*>(lua_touserdata(L, 1));
    const char* name = box->kind == BoxKind::Instance ? box->cls->name.c_str() : box->kind == BoxKind::Picture ? "Picture" : "Graphics";
    const char* why = unusable(impl(L), box);
    lua_pushfstring(L, "%s: %p%s", name, box->ref, why ? " (closed)" : "");
    return 1;
}

void markHostMetatable(lua_State* L) {
    lua_pushboolean(L, 1);
    lua_rawsetp(L, -2, &kOursKey);
}

void setBoxMetamethods(lua_State* L) {
    lua_pushcfunction(L, boxGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, boxToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushstring(L, "the host's");
    lua_setfield(L, -2, "__metatable");
}

LuaHost::Impl& impl(lua_State* L) { return **static_cast<LuaHost::Impl**>(lua_getextraspace(L)); }

Box* toBox(lua_State* L, int i) {
    if (lua_type(L, i) != LUA_TUSERDATA || !lua_getmetatable(L, i)) return nullptr;
    const bool ours = lua_rawgetp(L, -1, &kOursKey) == LUA_TBOOLEAN;
    lua_pop(L, 2);
    return ours ? static_cast<Box*>(lua_touserdata(L, i)) : nullptr;
}

const char* unusable(const LuaHost::Impl& I, const Box* box) {
    if (box->closed) return box->closedWhy ? box->closedWhy : "is closed";
    if (box->borrow && !I.borrows.count(box->borrow)) return "was handed to a handler and is gone once the handler has returned";
    return nullptr;
}

void pushRef(lua_State* L, Ref ref, bool carriesLock) {
    LuaHost::Impl& I = impl(L);
    if (!ref) {
        lua_pushnil(L);
        return;
    }
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kCacheKey);
    if (lua_rawgetp(L, -1, ref) == LUA_TUSERDATA) {
        lua_remove(L, -2);
        if (carriesLock) I.host.release(ref);
        return;
    }
    lua_pop(L, 1);
    const hostsim::Host::Object* o = I.host.object(ref);
    BoxKind kind = BoxKind::Instance;
    const ClassInfo* cls = nullptr;
    int metatable = 0;
    if (o && o->kind == hostsim::Host::Kind::Instance) {
        auto it = I.byRecord.find(o->record);
        if (it != I.byRecord.end()) cls = it->second, metatable = I.metatables.at(cls);
    } else if (o && o->kind == hostsim::Host::Kind::Picture) {
        kind = BoxKind::Picture;
    } else if (o && o->kind == hostsim::Host::Kind::Graphics) {
        kind = BoxKind::Graphics;
    }
    if (!o || (kind == BoxKind::Instance && !cls)) {
        lua_pop(L, 1);
        if (carriesLock && o) I.host.release(ref);
        luaL_error(L, "plug-in code handed over %p, which is %s", ref, o ? "an object of no registered class" : "not a live reference");
        return;
    }
    const bool events = cls && cls->isControl;
    Box* box = static_cast<Box*>(lua_newuserdatauv(L, sizeof(Box), events ? 1 : 0));
    *box = Box{kBoxTag, kind, true, false, cls, ref, 0, nullptr};
    if (!carriesLock) I.host.lock(ref);
    if (events) {
        lua_newtable(L);
        lua_setiuservalue(L, -2, 1);
    }
    if (metatable) lua_rawgeti(L, LUA_REGISTRYINDEX, metatable);
    else luaL_getmetatable(L, kind == BoxKind::Picture ? "host.Picture" : "host.Graphics");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, -3, ref);
    lua_remove(L, -2);
    // The collector sees only what Lua allocates: the pixels count as if Lua had allocated them, so that
    // pictures a script makes and drops are collected in step with how fast it makes them.
    // The step is kept within what the collector's 32-bit count of bytes holds.
    if (kind == BoxKind::Picture) {
        const int64_t kilobytes = std::min<int64_t>(int64_t{I.host.width(ref)} * I.host.height(ref) * 4 / 1024, 1 << 19);
        if (kilobytes > 0) lua_gc(L, LUA_GCSTEP, static_cast<int>(kilobytes));
    }
}

Box* pushBorrowed(lua_State* L, BoxKind kind, Ref ref, uint64_t borrow) {
    Box* box = static_cast<Box*>(lua_newuserdatauv(L, sizeof(Box), 0));
    *box = Box{kBoxTag, kind, false, false, nullptr, ref, borrow, nullptr};
    luaL_getmetatable(L, kind == BoxKind::Picture ? "host.Picture" : "host.Graphics");
    lua_setmetatable(L, -2);
    return box;
}

}  // namespace luahost
