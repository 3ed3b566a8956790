// Values between Lua and the host's words: the checks a value passes for a type, and the words both ways.
#include "Internal.h"

#include <cstring>
#include <limits>

namespace luahost {

using hostsim::Ref;

std::string typeArticle(const std::string& name) {
    const char c = name.empty() ? 'x' : name[0];
    return (std::strchr("AEIOUaeiou", c) ? "an " : "a ") + name;
}

// The type test comes first because lua_tointegerx would also convert a string such as "12". A
// float with a whole value passes (3.0 gives 3); 2.5 and 2147483648 are refused, and out then
// keeps its old value.
bool toInteger(lua_State* L, int i, int32_t& out) {
    if (lua_type(L, i) != LUA_TNUMBER) return false;
    int isInteger = 0;
    const lua_Integer n = lua_tointegerx(L, i, &isInteger);
    if (!isInteger || n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(n);
    return true;
}

// An empty result means the value fits the type; otherwise the text says what was found instead.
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
    // Nil is settled before the box tests, which would refuse it even where nilAllowed lets it
    // through.
    if (lua_isnil(L, i)) return nilAllowed ? "" : "nil";
    const Box* b = toBox(L, i);
    const BoxKind want = type.kind == TypeKind::Picture ? BoxKind::Picture : type.kind == TypeKind::Graphics ? BoxKind::Graphics : BoxKind::Instance;
    // An Instance must be of the very class the type names: the class pointers are compared, not
    // the names.
    if (!b || b->kind != want || (want == BoxKind::Instance && b->cls != type.cls)) return describe(L, i);
    if (const char* why = unusable(I, b)) return describe(L, i) + ", " + why;
    return "";
}

// Expects a value that mismatch has passed: an Integer that does not convert becomes 0 here
// without an error, as does a nil object. Each host string made is also added to strings, so that
// the caller can still reach it after the call.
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

void pushWord(lua_State* L, intptr_t word, const Type& type, bool carriesLock) {
    switch (type.kind) {
        // Only the low 32 bits count, read as signed: 0xFFFFFFFF arrives as -1.
        case TypeKind::Integer: lua_pushinteger(L, static_cast<int32_t>(word)); return;
        // Only the low byte decides: 0x100 is false, 0x101 true.
        case TypeKind::Boolean: lua_pushboolean(L, (word & 0xFF) != 0); return;
        case TypeKind::String: {
            Ref s = reinterpret_cast<Ref>(word);
            const std::string text = impl(L).host.stringText(s);
            lua_pushlstring(L, text.data(), text.size());
            // Lua has its own copy of the text by now, so a lock that came with the string can be
            // given up here. An object's lock is left to pushRef instead.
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

std::string describe(lua_State* L, int i) {
    switch (lua_type(L, i)) {
        case LUA_TNONE: return "nothing";
        case LUA_TNIL: return "nil";
        case LUA_TNUMBER: {
            // lua_tostring turns a number into a string in place, so it works on a copy and the
            // caller's value stays a number.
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

}  // namespace luahost
