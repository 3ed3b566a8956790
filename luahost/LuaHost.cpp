// The binding: constructors, properties, methods, events and global methods, made from the records at load.
#include "Internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

namespace luahost {

namespace {

using hostsim::Ref;

// Registry keys: their addresses name them.
char kCacheKey, kOursKey;

const char* const kBoundNames[] = {"Left", "Top", "Width", "Height"};

std::string typeArticle(const std::string& name) {
    const char c = name.empty() ? 'x' : name[0];
    return (std::strchr("AEIOUaeiou", c) ? "an " : "a ") + name;
}

// The name a program gives an object of the class: its own name in lower camel case.
std::string variableName(const ClassInfo* cls) {
    std::string v = cls->name;
    if (!v.empty()) v[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(v[0])));
    return v;
}

std::string spelling(const MethodInfo& m) {
    return m.owner ? m.owner->name + ":" + m.declaration.name : m.declaration.name;
}

// --- values between Lua and the host's words ---

bool toInteger(lua_State* L, int i, int32_t& out) {
    if (lua_type(L, i) != LUA_TNUMBER) return false;
    int isInteger = 0;
    const lua_Integer n = lua_tointegerx(L, i, &isInteger);
    if (!isInteger || n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(n);
    return true;
}

// Empty when the value at i suits the type; otherwise what was wrong, for the message.
std::string mismatch(lua_State* L, int i, const Type& type, bool nilAllowed) {
    const LuaHost::Impl& I = impl(L);
    int32_t n;
    switch (type.kind) {
        case TypeKind::Integer:
            if (toInteger(L, i, n)) return "";
            if (lua_type(L, i) == LUA_TNUMBER) return "a number outside the Integer range or with a fraction (" + describe(L, i) + ")";
            return describe(L, i);
        case TypeKind::Boolean: return lua_type(L, i) == LUA_TBOOLEAN ? "" : describe(L, i);
        case TypeKind::String: return lua_type(L, i) == LUA_TSTRING ? "" : describe(L, i);
        default: break;
    }
    if (lua_isnil(L, i)) return nilAllowed ? "" : "nil";
    const Box* b = toBox(L, i);
    const BoxKind want = type.kind == TypeKind::Picture ? BoxKind::Picture : type.kind == TypeKind::Graphics ? BoxKind::Graphics : BoxKind::Instance;
    if (!b || b->kind != want || (want == BoxKind::Instance && b->cls != type.cls)) return describe(L, i);
    if (const char* why = unusable(I, b)) return describe(L, i) + ", " + why;
    return "";
}

// The word of a value that mismatch() accepted; strings become host strings, released by the caller.
intptr_t toWord(lua_State* L, int i, const Type& type, std::vector<Ref>& strings) {
    switch (type.kind) {
        case TypeKind::Integer: {
            int32_t n = 0;
            toInteger(L, i, n);
            return n;
        }
        case TypeKind::Boolean: return lua_toboolean(L, i) ? 1 : 0;
        case TypeKind::String: {
            size_t length = 0;
            const char* text = lua_tolstring(L, i, &length);
            Ref s = impl(L).host.newString(std::string(text, length));
            strings.push_back(s);
            return reinterpret_cast<intptr_t>(s);
        }
        default: {
            const Box* b = toBox(L, i);
            return b ? reinterpret_cast<intptr_t>(b->ref) : 0;
        }
    }
}

// Pushes the value of a word that plug-in code answered or passed. `carriesLock`: a function's
// result, whose references come with a lock for the host.
void pushWord(lua_State* L, intptr_t word, const Type& type, bool carriesLock) {
    switch (type.kind) {
        case TypeKind::Integer: lua_pushinteger(L, static_cast<int32_t>(word)); return;
        case TypeKind::Boolean: lua_pushboolean(L, (word & 0xFF) != 0); return;
        case TypeKind::String: {
            Ref s = reinterpret_cast<Ref>(word);
            const std::string text = impl(L).host.stringText(s);
            lua_pushlstring(L, text.data(), text.size());
            if (s && carriesLock) {
                impl(L).noteHandedOver(s);
                impl(L).host.release(s);
            }
            return;
        }
        default:
            if (word && carriesLock) impl(L).noteHandedOver(reinterpret_cast<Ref>(word));
            pushRef(L, reinterpret_cast<Ref>(word), carriesLock);
            return;
    }
}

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
    int v[] = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    v[bound] = n;
    host.setBounds(box->ref, v[0], v[1], v[2], v[3]);
    return 0;
}

// --- events ---

int setEvent(lua_State* L, Box* box, const EventInfo& e, int value) {
    LuaHost::Impl& I = impl(L);
    if (!lua_isfunction(L, value) && !lua_isnil(L, value))
        return luaL_error(L, "%s.%s is an event \"%s\": it takes a function or nil, not %s", e.owner->name.c_str(),
                          e.declaration.name.c_str(), e.declaration.text.c_str(), describe(L, value).c_str());
    lua_getiuservalue(L, 1, 1);
    lua_pushvalue(L, value);
    lua_setfield(L, -2, e.declaration.name.c_str());
    lua_pop(L, 1);
    if (lua_isnil(L, value)) {
        I.host.removeEvent(box->ref, e.declaration.name);
    } else {
        LuaHost::Impl* self = &I;
        const Ref control = box->ref;
        const EventInfo* event = &e;
        I.host.onEvent(control, e.declaration.name,
                       [self, control, event](const std::vector<intptr_t>& args) { self->dispatch(control, event, args); });
    }
    return 0;
}

int getEvent(lua_State* L, const EventInfo& e) {
    lua_getiuservalue(L, 1, 1);
    lua_getfield(L, -1, e.declaration.name.c_str());
    return 1;
}

// --- objects: __index, __newindex, __gc, __tostring ---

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
    if (const char* why = unusable(impl(L), box)) return closedError(L, box, why);
    lua_pushvalue(L, 2);
    const int type = lua_rawget(L, lua_upvalueindex(1));
    if (type == LUA_TFUNCTION) return 1;
    if (type != LUA_TLIGHTUSERDATA) return noSuchMember(L, box, false);
    const Member* m = static_cast<const Member*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    switch (m->kind) {
        case Member::Property: return getProperty(L, box, *m->property);
        case Member::Event: return getEvent(L, *m->event);
        case Member::Bound: return getBound(L, box, m->bound);
    }
    return 0;
}

int objectNewIndex(lua_State* L) {
    Box* box = static_cast<Box*>(lua_touserdata(L, 1));
    if (const char* why = unusable(impl(L), box)) return closedError(L, box, why);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TLIGHTUSERDATA) return noSuchMember(L, box, true);
    const Member* m = static_cast<const Member*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    switch (m->kind) {
        case Member::Property: return setProperty(L, box, *m->property, 3);
        case Member::Event: return setEvent(L, box, *m->event, 3);
        case Member::Bound: return setBound(L, box, m->bound, 3);
    }
    return 0;
}

}  // namespace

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

namespace {

// --- methods, global methods and constructors ---

int callMethod(lua_State* L) {
    LuaHost::Impl& I = impl(L);
    const MethodInfo& m = *static_cast<const MethodInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int first = m.owner ? 2 : 1;
    Box* self = nullptr;
    if (m.owner) {
        self = toBox(L, 1);
        if (!self || self->kind != BoxKind::Instance || self->cls != m.owner)
            return luaL_error(L, "%s needs %s before its arguments: write %s:%s(...), not %s.%s(...) (it got %s)",
                              spelling(m).c_str(), typeArticle(m.owner->name).c_str(), variableName(m.owner).c_str(),
                              m.declaration.name.c_str(), variableName(m.owner).c_str(), m.declaration.name.c_str(),
                              describe(L, 1).c_str());
        if (const char* why = unusable(I, self))
            return luaL_error(L, "%s: this %s %s", spelling(m).c_str(), m.owner->name.c_str(), why);
    }
    const int given = lua_gettop(L) - (first - 1);
    if (given != static_cast<int>(m.parameters.size()))
        return luaL_error(L, "%s takes %d argument%s (\"%s\"), not %d", spelling(m).c_str(), static_cast<int>(m.parameters.size()),
                          m.parameters.size() == 1 ? "" : "s", m.declaration.text.c_str(), given);
    // Every argument is checked before any host string is made, so that an error leaves none behind.
    for (size_t k = 0; k < m.parameters.size(); ++k) {
        const std::string wrong = mismatch(L, first + static_cast<int>(k), m.parameters[k], false);
        if (!wrong.empty())
            return luaL_error(L, "%s: argument %d (%s) must be %s, as \"%s\" declares, not %s", spelling(m).c_str(),
                              static_cast<int>(k + 1), m.declaration.parameters[k].name.c_str(),
                              typeArticle(m.parameters[k].name).c_str(), m.declaration.text.c_str(), wrong.c_str());
    }
    std::vector<intptr_t> words;
    std::vector<Ref> strings;
    if (self) words.push_back(reinterpret_cast<intptr_t>(self->ref));
    for (size_t k = 0; k < m.parameters.size(); ++k) words.push_back(toWord(L, first + static_cast<int>(k), m.parameters[k], strings));
    if (self && self->cls->isControl) I.ensureOpen(self->ref);
    intptr_t result;
    {
        PluginCall call(I, L);
        result = hostsim::callWords(m.record->function, words);
    }
    for (Ref s : strings) I.host.release(s);
    if (m.hasResult) pushWord(L, result, m.result, true);
    I.afterCall(L);
    return m.hasResult ? 1 : 0;
}

int construct(lua_State* L) {
    LuaHost::Impl& I = impl(L);
    const ClassInfo* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int given = lua_gettop(L);
    if (given > 1 || (given == 1 && !lua_istable(L, 1)))
        return luaL_error(L, "%s takes nothing or one table of its properties%s, as %s{...}; not %s", cls->name.c_str(),
                          cls->events.empty() ? "" : " and events", cls->name.c_str(), describe(L, 1).c_str());
    // Every key must name a member before anything is made.
    if (given == 1) {
        lua_pushnil(L);
        while (lua_next(L, 1)) {
            lua_pop(L, 1);
            lua_rawgeti(L, LUA_REGISTRYINDEX, I.metatables.at(cls));
            lua_getfield(L, -1, "__index");
            lua_getupvalue(L, -1, 1);
            lua_pushvalue(L, -4);
            const int type = lua_rawget(L, -2);
            lua_pop(L, 4);
            if (type != LUA_TLIGHTUSERDATA)
                return luaL_error(L, "%s{...}: %s is no property%s of %s", cls->name.c_str(),
                                  lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : describe(L, -1).c_str(),
                                  cls->isControl ? ", event or placement" : "", cls->name.c_str());
        }
    }
    if (cls->isControl && !I.host.window()) I.openWindow(L, 640, 480, I.options.title);
    Ref ref;
    {
        PluginCall call(I, L);
        ref = I.host.newInstance(cls->name);
    }
    if (cls->isControl) I.controls[ref] = ControlState{};
    pushRef(L, ref, true);
    I.afterCall(L);
    if (given == 1) {
        // In a fixed order whatever the table's: the placement, then the properties and events as registered.
        const int object = lua_gettop(L);
        std::vector<std::string> order;
        if (cls->isControl)
            for (const char* b : kBoundNames) order.push_back(b);
        for (const auto& p : cls->properties) order.push_back(p.name);
        for (const auto& e : cls->events) order.push_back(e.declaration.name);
        for (const std::string& name : order) {
            lua_getfield(L, 1, name.c_str());
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                continue;
            }
            lua_pushvalue(L, object);
            lua_insert(L, -2);
            lua_setfield(L, -2, name.c_str());
            lua_pop(L, 1);
        }
    }
    return 1;
}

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
    if (!box->closed) {
        box->closed = true;
        box->closedWhy = "is closed (host.close)";
        // Out of the cache: the reference handed out again later is a new, open object.
        lua_rawgetp(L, LUA_REGISTRYINDEX, &kCacheKey);
        if (lua_rawgetp(L, -1, box->ref) == LUA_TUSERDATA && lua_touserdata(L, -1) == box) {
            lua_pushnil(L);
            lua_rawsetp(L, -3, box->ref);
        }
        lua_pop(L, 2);
    }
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
    lua_pushboolean(L, impl(L).live != nullptr);
    return 1;
}

int hostWindowCopies(lua_State* L) {
    lua_pushinteger(L, impl(L).host.windowDCRequests());
    return 1;
}

// The message handler of every protected call: the message with the stack where it was raised.
int traceback(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    if (!message) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
        message = lua_pushfstring(L, "(an error object of type %s)", luaL_typename(L, 1));
    }
    // A handler's failure raised again by the call that returned after it already has its stack.
    if (impl(L).failure == message) {
        lua_pushstring(L, message);
        return 1;
    }
    luaL_traceback(L, L, message, 1);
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
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kCacheKey);
    if (lua_rawgetp(L, -1, d.control) != LUA_TUSERDATA) return 0;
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

void markHostMetatable(lua_State* L) {
    lua_pushboolean(L, 1);
    lua_rawsetp(L, -2, &kOursKey);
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

std::string describe(lua_State* L, int i) {
    switch (lua_type(L, i)) {
        case LUA_TNONE: return "nothing";
        case LUA_TNIL: return "nil";
        case LUA_TNUMBER: {
            lua_pushvalue(L, i);
            std::string text = std::string("a number (") + lua_tostring(L, -1) + ")";
            lua_pop(L, 1);
            return text;
        }
        case LUA_TSTRING: return "a string";
        case LUA_TBOOLEAN: return lua_toboolean(L, i) ? "true" : "false";
        case LUA_TUSERDATA:
            if (const Box* b = toBox(L, i)) {
                const std::string name = b->kind == BoxKind::Instance ? b->cls->name : b->kind == BoxKind::Picture ? "Picture" : "Graphics";
                return unusable(impl(L), b) ? "a closed " + name : typeArticle(name);
            }
            return "a userdata";
        default: return typeArticle(luaL_typename(L, i));
    }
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
}

Box* pushBorrowed(lua_State* L, BoxKind kind, Ref ref, uint64_t borrow) {
    Box* box = static_cast<Box*>(lua_newuserdatauv(L, sizeof(Box), 0));
    *box = Box{kBoxTag, kind, false, false, nullptr, ref, borrow, nullptr};
    luaL_getmetatable(L, kind == BoxKind::Picture ? "host.Picture" : "host.Graphics");
    lua_setmetatable(L, -2);
    return box;
}

// --- the Impl's work ---

void LuaHost::Impl::noteHandedOver(Ref ref) {
    // Kept with the object, so that it goes when the object does.
    if (hostsim::Host::Object* o = host.object(ref)) ++o->handedOver;
}

void LuaHost::Impl::drainDebugOutput() {
    std::vector<std::string> lines = host.debugOutput();
    if (lines.empty()) return;
    host.clearDebugOutput();
    for (std::string& line : lines) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (options.debugLine) {
            options.debugLine(line);
        } else {
            std::printf("debugger: %s\n", line.c_str());
            std::fflush(stdout);
        }
    }
}

void LuaHost::Impl::afterCall(lua_State* state) {
    drainDebugOutput();
    if (depth > 0) return;
    flushCloseRequests();
    flushCollected();
    presentLive(false);
    if (!failed) return;
    // The whole program stops with a handler's failure, as when its window closes.
    closeAllControls("was closed when a handler failed");
    drainDebugOutput();
    failed = false;
    ++failures;
    lua_pushstring(state, failure.c_str());
    lua_error(state);
}

void LuaHost::Impl::flushCollected() {
    while (!collectedControls.empty()) {
        std::vector<Ref> due = std::move(collectedControls);
        collectedControls.clear();
        for (Ref control : due) {
            closeControl(control, "is closed");
            controls.erase(control);
            host.release(control);
        }
    }
}

void LuaHost::Impl::ensureOpen(Ref control) {
    ControlState& state = controls[control];
    if (state.opened || state.closed) return;
    state.opened = true;
    PluginCall call(*this, current ? current : L);
    host.behave(control, host::kOpenSlot);
}

void LuaHost::Impl::closeControl(Ref control, const char* why) {
    closeRequests.erase(control);
    auto it = controls.find(control);
    if (it == controls.end() || it->second.closed) return;
    it->second.closed = true;
    // The script's box, if it still has one, refuses any further use.
    if (lua_State* S = current ? current : L) {
        lua_rawgetp(S, LUA_REGISTRYINDEX, &kCacheKey);
        if (lua_rawgetp(S, -1, control) == LUA_TUSERDATA) {
            Box* box = static_cast<Box*>(lua_touserdata(S, -1));
            box->closed = true;
            box->closedWhy = why;
        }
        lua_pop(S, 2);
    }
    // Opened or not: the close lets go of what the control took meanwhile (a Backdrop, say).
    {
        PluginCall call(*this, current ? current : L);
        host.behave(control, host::kCloseSlot);
    }
    if (const hostsim::Host::Object* o = host.object(control))
        if (const ClassInfo* cls = byRecord.count(o->record) ? byRecord.at(o->record) : nullptr)
            for (const EventInfo& e : cls->events) host.removeEvent(control, e.declaration.name);
}

void LuaHost::Impl::flushCloseRequests() {
    while (!closeRequests.empty()) {
        const Ref control = *closeRequests.begin();
        closeControl(control, "is closed (host.close)");
        closeRequests.erase(control);
    }
}

void LuaHost::Impl::closeAllControls(const char* why) {
    std::vector<Ref> open;
    for (const auto& [ref, state] : controls)
        if (!state.closed) open.push_back(ref);
    for (Ref control : open) closeControl(control, why);
}

void LuaHost::Impl::handlerFailed(const std::string& message) {
    failed = true;
    failure = message;
    // A run loop under way stops at its next turn, where the posted call closes every control; the
    // outermost call closes them itself when no loop picked it up.
    const uint64_t which = failures;
    host.post([this, which] {
        if (failed && failures == which) closeAllControls("was closed when a handler failed");
    });
}

void LuaHost::Impl::dispatch(Ref control, const EventInfo* event, const std::vector<intptr_t>& args) {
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
    if (status != LUA_OK) {
        const char* message = lua_tostring(state, -1);
        handlerFailed(message ? message : "a handler failed with an error object that is no string");
    }
    lua_settop(state, base);
}

// --- LuaHost ---

LuaHost::LuaHost(hostsim::Host& host, Options options) : impl_(std::make_unique<Impl>(host, std::move(options))) {
    Impl& I = *impl_;
    I.model = buildModel(host);
    lua_State* L = I.L = luaL_newstate();
    if (!L) throw std::runtime_error("Lua cannot make a state");
    *static_cast<Impl**>(lua_getextraspace(L)) = &I;
    luaL_openlibs(L);

    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kCacheKey);

    lua_newtable(L);
    lua_setglobal(L, "host");
    openDrawing(L);

    for (const auto& c : I.model.classes) {
        const ClassInfo* cls = c.get();
        I.byRecord[cls->record] = cls;
        lua_getglobal(L, cls->name.c_str());
        const bool taken = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (taken) throw ModelError("the class " + cls->name + " would hide the Lua global of that name");
    }
    for (const auto& c : I.model.classes) {
        const ClassInfo* cls = c.get();
        // The names of its members, then the metatable whose __index and __newindex read them.
        lua_newtable(L);
        const int names = lua_gettop(L);
        auto member = [&](Member m, const std::string& name) {
            I.members.push_back(std::make_unique<Member>(m));
            lua_pushlightuserdata(L, I.members.back().get());
            lua_setfield(L, names, name.c_str());
        };
        if (cls->isControl)
            for (int b = 0; b < 4; ++b) member({Member::Bound, nullptr, nullptr, b}, kBoundNames[b]);
        for (const PropertyInfo& p : cls->properties) member({Member::Property, &p, nullptr, 0}, p.name);
        for (const EventInfo& e : cls->events) member({Member::Event, nullptr, &e, 0}, e.declaration.name);
        for (const MethodInfo& m : cls->methods) {
            lua_pushlightuserdata(L, const_cast<MethodInfo*>(&m));
            lua_pushcclosure(L, callMethod, 1);
            lua_setfield(L, names, m.declaration.name.c_str());
        }
        lua_newtable(L);
        markHostMetatable(L);
        lua_pushvalue(L, names);
        lua_pushcclosure(L, objectIndex, 1);
        lua_setfield(L, -2, "__index");
        lua_pushvalue(L, names);
        lua_pushcclosure(L, objectNewIndex, 1);
        lua_setfield(L, -2, "__newindex");
        lua_pushcfunction(L, boxGc);
        lua_setfield(L, -2, "__gc");
        lua_pushcfunction(L, boxToString);
        lua_setfield(L, -2, "__tostring");
        lua_pushstring(L, cls->name.c_str());
        lua_setfield(L, -2, "__name");
        lua_pushstring(L, "the host's");
        lua_setfield(L, -2, "__metatable");
        I.metatables[cls] = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_pop(L, 1);

        lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
        lua_pushcclosure(L, construct, 1);
        lua_setglobal(L, cls->name.c_str());
    }
    for (const MethodInfo& m : I.model.globals) {
        lua_getglobal(L, m.declaration.name.c_str());
        const bool taken = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (taken) throw ModelError("the global method " + m.declaration.name + " would hide the Lua global of that name");
        lua_pushlightuserdata(L, const_cast<MethodInfo*>(&m));
        lua_pushcclosure(L, callMethod, 1);
        lua_setglobal(L, m.declaration.name.c_str());
    }

    lua_getglobal(L, "host");
    const luaL_Reg functions[] = {{"close", hostClose},           {"isClosed", hostIsClosed},
                                  {"openWindow", hostOpenWindow}, {"windowCopies", hostWindowCopies},
                                  {"live", hostLive},             {"time", hostTime},
                                  {"makeFolder", hostMakeFolder},
                                  {nullptr, nullptr}};
    luaL_setfuncs(L, functions, 0);
    lua_pop(L, 1);
    openKeys(L);

    lua_newtable(L);
    for (size_t i = 0; i < I.options.args.size(); ++i) {
        lua_pushstring(L, I.options.args[i].c_str());
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    lua_setglobal(L, "arg");
    I.startClock();
}

LuaHost::~LuaHost() { finish(); }

bool LuaHost::runString(const std::string& chunk, const std::string& name, std::string& error) {
    lua_State* L = impl_->L;
    if (!L) {
        error = "the host has finished";
        return false;
    }
    lua_pushcfunction(L, traceback);
    const int handler = lua_gettop(L);
    int status = luaL_loadbuffer(L, chunk.data(), chunk.size(), ("@" + name).c_str());
    if (status == LUA_OK) status = lua_pcall(L, 0, 0, handler);
    if (status != LUA_OK) {
        const char* message = lua_tostring(L, -1);
        error = message ? message : "an error object that is no string";
    }
    lua_settop(L, handler - 1);
    return status == LUA_OK;
}

bool LuaHost::runFile(const std::string& path, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    std::string chunk;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) chunk.append(buffer, n);
    std::fclose(file);
    // A first line "#!..." is for the shell, as the standalone interpreter takes it.
    if (chunk.rfind("#", 0) == 0) chunk.replace(0, chunk.find('\n') == std::string::npos ? chunk.size() : chunk.find('\n'), "");
    lua_State* L = impl_->L;
    lua_getglobal(L, "arg");
    if (lua_istable(L, -1)) {
        lua_pushstring(L, path.c_str());
        lua_rawseti(L, -2, 0);
    }
    lua_pop(L, 1);
    // The script's own folder first, for modules of its own.
    const size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    const std::string searched = folder + "/?.lua;" + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
    lua_pop(L, 1);
    lua_pushstring(L, searched.c_str());
    lua_setfield(L, -2, "path");
    lua_pop(L, 1);
    return runString(chunk, path, error);
}

void LuaHost::finish() {
    Impl& I = *impl_;
    if (I.finished) return;
    I.finishing = true;
    if (I.L) {
        I.closeAllControls("is closed: the program has ended");
        I.drainDebugOutput();
        lua_close(I.L);
        I.L = nullptr;
    }
    I.flushCollected();
    I.drainDebugOutput();
    // What nothing but the plug-ins' own locks hold now is theirs for the life of the process:
    // they have no moment to give it back, and unloading them lets it go. Theirs are the locks
    // they took and did not hand over with a result, and the first lock of what they made.
    for (bool again = true; again;) {
        again = false;
        for (Ref ref : I.host.liveObjects()) {
            const hostsim::Host::Object* o = I.host.object(ref);
            if (!o) continue;
            const int own = I.host.balance(ref) + (o->madeByPlugin ? 1 : 0) - o->handedOver;
            const int count = o->count;
            if (count <= 0 || count != own) continue;
            I.keptAtExit.push_back(o->label);
            for (int k = 0; k < count && I.host.alive(ref); ++k) I.host.release(ref);
            again = true;
        }
    }
    I.stopClock();
    I.live.reset();
    I.finished = true;
}

const std::vector<std::string>& LuaHost::keptAtExit() const { return impl_->keptAtExit; }
lua_State* LuaHost::state() const { return impl_->L; }
const Model& LuaHost::model() const { return impl_->model; }

}  // namespace luahost
