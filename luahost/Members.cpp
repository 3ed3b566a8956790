// The members of an object that are not methods: its properties, a control's placement, and its events with their dispatch.
#include "Internal.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace luahost {

using hostsim::Ref;

const char* const kBoundNames[4] = {"Left", "Top", "Width", "Height"};

// The plug-in makes its collision watch when the control opens, and only if it has a handler then.
bool takenAtOpen(const EventInfo& e) { return e.declaration.name == "Collision"; }

namespace {

// --- properties ---

char* fieldOf(const Box* box, const PropertyInfo& p) {
    return static_cast<char*>(box->ref) + p.owner->dataOffset + p.record->param;
}

int getProperty(lua_State* L, Box* box, const PropertyInfo& p) {
    LuaHost::Impl& I = impl(L);
    if (p.standardGet) {
        const char* field = fieldOf(box, p);
        if (p.type.kind == TypeKind::Boolean) {
            lua_pushboolean(L, *field != 0);
            return 1;
        }
        int32_t word;
        std::memcpy(&word, field, 4);
        pushWord(L, word, p.type, false);
        return 1;
    }
    intptr_t word;
    {
        PluginCall call(I, L);
        word = hostsim::callWords(p.record->getter, {reinterpret_cast<intptr_t>(box->ref), p.record->param});
    }
    pushWord(L, word, p.type, true);
    I.afterCall(L);
    return 1;
}

int setProperty(lua_State* L, Box* box, const PropertyInfo& p, int value) {
    LuaHost::Impl& I = impl(L);
    // The common case first: an Integer field that the host writes itself.
    if (p.standardSet && p.type.kind == TypeKind::Integer && lua_isinteger(L, value)) {
        const lua_Integer n = lua_tointeger(L, value);
        if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) {
            const int32_t word = static_cast<int32_t>(n);
            std::memcpy(fieldOf(box, p), &word, 4);
            return 0;
        }
    }
    const std::string wrong = mismatch(L, value, p.type, true);
    if (!wrong.empty())
        return luaL_error(L, "%s.%s is %s property: it cannot be set to %s", p.owner->name.c_str(), p.name.c_str(),
                          typeArticle(p.type.name).c_str(), wrong.c_str());
    std::vector<Ref> strings;
    const intptr_t word = toWord(L, value, p.type, strings);
    if (p.standardSet) {
        char* field = fieldOf(box, p);
        if (p.type.kind == TypeKind::Boolean) {
            *field = static_cast<char>(word);
        } else {
            // A field the host writes itself holds its reference with a lock of the host's.
            int32_t old;
            std::memcpy(&old, field, 4);
            if (p.type.isReference() && word) I.host.lock(reinterpret_cast<Ref>(word));
            const int32_t w = static_cast<int32_t>(word);
            std::memcpy(field, &w, 4);
            if (p.type.isReference() && old) I.host.release(reinterpret_cast<Ref>(static_cast<intptr_t>(old)));
        }
    } else {
        PluginCall call(I, L);
        hostsim::callWords(p.record->setter, {reinterpret_cast<intptr_t>(box->ref), p.record->param, word});
    }
    for (Ref s : strings) I.host.release(s);
    if (!p.standardSet) I.afterCall(L);
    return 0;
}

// --- the placement of a control in its window ---

int getBound(lua_State* L, const Box* box, int bound) {
    const host::HostRect r = impl(L).host.bounds(box->ref);
    const int values[] = {r.left, r.top, static_cast<int16_t>(r.right - r.left), static_cast<int16_t>(r.bottom - r.top)};
    lua_pushinteger(L, values[bound]);
    return 1;
}

int setBound(lua_State* L, const Box* box, int bound, int value) {
    int32_t n;
    if (!toInteger(L, value, n))
        return luaL_error(L, "%s.%s is the control's %s in the window, an Integer: it cannot be set to %s", box->cls->name.c_str(),
                          kBoundNames[bound], bound < 2 ? "place" : "size", describe(L, value).c_str());
    hostsim::Host& host = impl(L).host;
    const host::HostRect r = host.bounds(box->ref);
    int64_t v[] = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    v[bound] = n;
    // The host holds the edges as 16-bit values: what they cannot hold is refused, not wrapped.
    const char* name = box->cls->name.c_str();
    if (bound >= 2 && n < 0) return luaL_error(L, "%s.%s cannot be %d: a size is 0 or more", name, kBoundNames[bound], static_cast<int>(n));
    const int axis = bound % 2;
    if (v[axis] < INT16_MIN || v[axis] + v[axis + 2] > INT16_MAX) {
        const std::string other = bound < 2 ? "it is " + std::to_string(v[axis + 2]) + (axis == 0 ? " wide" : " high")
                                            : std::string("its ") + (axis == 0 ? "left" : "top") + " edge is at " + std::to_string(v[axis]);
        return luaL_error(L, "%s.%s cannot be %d: the control's edges lie within %d to %d in the window, and %s", name, kBoundNames[bound],
                          static_cast<int>(n), INT16_MIN, INT16_MAX, other.c_str());
    }
    host.setBounds(box->ref, static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3]));
    return 0;
}

// --- events ---

int setEvent(lua_State* L, Box* box, const EventInfo& e, int value) {
    LuaHost::Impl& I = impl(L);
    if (!lua_isfunction(L, value) && !lua_isnil(L, value))
        return luaL_error(L, "%s.%s is an event \"%s\": it takes a function or nil, not %s", e.owner->name.c_str(),
                          e.declaration.name.c_str(), e.declaration.text.c_str(), describe(L, value).c_str());
    if (lua_isfunction(L, value) && takenAtOpen(e)) {
        const auto it = I.controls.find(box->ref);
        if (it != I.controls.end() && it->second.opened && !it->second.openedWith.count(e.declaration.name))
            return luaL_error(L, "%s.%s: this %s opened%s%s without a %s handler, and only one it opens with is ever called: "
                                 "set %s in %s{...} or before its first method call",
                              e.owner->name.c_str(), e.declaration.name.c_str(), e.owner->name.c_str(),
                              it->second.openedAt.empty() ? "" : " at ", it->second.openedAt.c_str(),
                              e.declaration.name.c_str(), e.declaration.name.c_str(), e.owner->name.c_str());
    }
    lua_getiuservalue(L, 1, 1);
    lua_pushvalue(L, value);
    lua_setfield(L, -2, e.declaration.name.c_str());
    lua_pop(L, 1);
    if (lua_isnil(L, value)) {
        if (e.declaration.name != kFrameEvent) I.host.removeEvent(box->ref, e.declaration.name);
    } else {
        I.listen(box->ref, &e);
    }
    return 0;
}

int getEvent(lua_State* L, const EventInfo& e) {
    lua_getiuservalue(L, 1, 1);
    lua_getfield(L, -1, e.declaration.name.c_str());
    return 1;
}

struct Dispatch {
    Ref control;
    const EventInfo* event;
    const std::vector<intptr_t>* args;
    uint64_t borrow;
};

// Runs inside a protected call: pushing the arguments may fail as much as the handler.
int dispatchProtected(lua_State* L) {
    const Dispatch& d = *static_cast<const Dispatch*>(lua_touserdata(L, 1));
    if (pushCached(L, d.control) != LUA_TUSERDATA) return 0;
    const int box = lua_gettop(L);
    lua_getiuservalue(L, box, 1);
    if (lua_getfield(L, -1, d.event->declaration.name.c_str()) != LUA_TFUNCTION) return 0;
    lua_pushvalue(L, box);
    const size_t n = std::min(d.args->size(), d.event->parameters.size());
    luaL_checkstack(L, static_cast<int>(n) + 2, "handler arguments");
    for (size_t k = 0; k < n; ++k) {
        const Type& t = d.event->parameters[k];
        const intptr_t word = (*d.args)[k];
        if (t.kind == TypeKind::Graphics && word) pushBorrowed(L, BoxKind::Graphics, reinterpret_cast<Ref>(word), d.borrow);
        else pushWord(L, word, t, false);
    }
    lua_call(L, static_cast<int>(n) + 1, 0);
    return 0;
}

}  // namespace

int getMember(lua_State* L, Box* box, const Member& m) {
    switch (m.kind) {
        case Member::Property: return getProperty(L, box, *m.property);
        case Member::Event: return getEvent(L, *m.event);
        case Member::Bound: return getBound(L, box, m.bound);
    }
    return 0;
}

int setMember(lua_State* L, Box* box, const Member& m, int value) {
    switch (m.kind) {
        case Member::Property: return setProperty(L, box, *m.property, value);
        case Member::Event: return setEvent(L, box, *m.event, value);
        case Member::Bound: return setBound(L, box, m.bound, value);
    }
    return 0;
}

void LuaHost::Impl::listen(Ref control, const EventInfo* event) {
    host.onEvent(control, event->declaration.name, [this, control, event](const std::vector<intptr_t>& args) { dispatch(control, event, args); });
}

void LuaHost::Impl::dispatch(Ref control, const EventInfo* event, const std::vector<intptr_t>& args) {
    checkShown(control);
    if (event->declaration.name == kFrameEvent) {
        frameShown();
        frameEnded(control);
    }
    if (failed || finishing || closeRequests.count(control)) return;
    lua_State* state = current ? current : L;
    if (!lua_checkstack(state, 4)) return handlerFailed("no stack left for a handler of " + event->declaration.name);
    const int base = lua_gettop(state);
    lua_pushcfunction(state, traceback);
    lua_pushcfunction(state, dispatchProtected);
    Dispatch d{control, event, &args, nextBorrow++};
    borrows.insert(d.borrow);
    lua_pushlightuserdata(state, &d);
    const int status = lua_pcall(state, 1, 0, base + 1);
    borrows.erase(d.borrow);
    if (status != LUA_OK) handlerFailed(state);
    lua_settop(state, base);
}

}  // namespace luahost
