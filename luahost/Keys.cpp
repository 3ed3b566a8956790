// Keys and the mouse: the keys table of KeyTest's codes, host.setKey pressing and releasing a key by the same
// names as the keyboard would, host.keyScript playing them by frame, host.setButton and host.click.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Internal.h"
#include "surface/KeyTable.h"

namespace luahost {

namespace {

// The names of the key table, and the keys on each side that the key table reads as one.
const struct {
    const char* name;
    int virtualKey;
} kSides[] = {{"LeftShift", VK_LSHIFT}, {"RightShift", VK_RSHIFT}, {"LeftControl", VK_LCONTROL},
               {"RightControl", VK_RCONTROL}, {"LeftAlt", VK_LMENU},   {"RightAlt", VK_RMENU}};

// The virtual-key code of a key's name; 0 when the name is no key's.
int keyByName(const std::string& name) {
    for (const tarnwick::KeyEntry& k : tarnwick::kKeyTable)
        if (name == k.name) return k.virtualKey;
    for (const auto& k : kSides)
        if (name == k.name) return k.virtualKey;
    return 0;
}

int checkKey(lua_State* L, int i, const char* where) {
    if (lua_type(L, i) == LUA_TNUMBER) {
        int isInteger = 0;
        const lua_Integer n = lua_tointegerx(L, i, &isInteger);
        if (isInteger && n >= 1 && n <= 255) return static_cast<int>(n);
    } else if (lua_type(L, i) == LUA_TSTRING) {
        if (const int key = keyByName(lua_tostring(L, i))) return key;
    }
    return luaL_error(L, "%s: %s names no key (a name of the keys table: Left, Right, Up, Down, Space, Return, Escape, "
                         "Shift, Control, Alt, A to Z, 0 to 9, F1 to F15, ...; LeftShift, RightShift and the like; or a "
                         "virtual-key code 1 to 255)",
                      where, lua_type(L, i) == LUA_TSTRING ? lua_tostring(L, i) : describe(L, i).c_str());
}

bool checkDown(lua_State* L, int i, const char* where, const char* what = "a key") {
    if (lua_type(L, i) == LUA_TBOOLEAN) return lua_toboolean(L, i) != 0;
    if (lua_type(L, i) == LUA_TSTRING) {
        if (std::strcmp(lua_tostring(L, i), "down") == 0) return true;
        if (std::strcmp(lua_tostring(L, i), "up") == 0) return false;
    }
    return luaL_error(L, "%s: %s goes down (true or \"down\") or up (false or \"up\"), not %s", where, what, describe(L, i).c_str()) != 0;
}

// A key script's step of the left mouse button, which no virtual-key code of setKey stands for.
constexpr int kButtonStep = 256;

// A key of a key script: a key as setKey takes it, or "Button".
int checkStepKey(lua_State* L, int i, const char* where) {
    if (lua_type(L, i) == LUA_TSTRING && std::strcmp(lua_tostring(L, i), "Button") == 0) return kButtonStep;
    return checkKey(L, i, where);
}

int setKey(lua_State* L) {
    const int key = checkKey(L, 1, "host.setKey(key, down)");
    const bool down = checkDown(L, 2, "host.setKey(key, down)");
    // The host refuses while its real window is live (on Windows): the keys are the user's then.
    lua_pushboolean(L, impl(L).host.setKey(key, down));
    return 1;
}

// The returned function presses and releases the keys of the frame it is given; answers how many.
int playFrame(lua_State* L) {
    int isInteger = 0;
    const lua_Integer frame = lua_tointegerx(L, 1, &isInteger);
    if (!isInteger) return luaL_error(L, "a key script plays a frame by its number, not %s", describe(L, 1).c_str());
    if (lua_rawgeti(L, lua_upvalueindex(1), frame) != LUA_TTABLE) {
        lua_pushinteger(L, 0);
        return 1;
    }
    const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, -1));
    for (lua_Integer k = 1; k <= n; ++k) {
        lua_rawgeti(L, -1, k);
        lua_rawgeti(L, -1, 1);
        lua_rawgeti(L, -2, 2);
        const int key = static_cast<int>(lua_tointeger(L, -2));
        const bool down = lua_toboolean(L, -1) != 0;
        if (key == kButtonStep) impl(L).scriptButton(down);
        else impl(L).host.setKey(key, down);
        lua_pop(L, 3);
    }
    lua_pushinteger(L, n);
    return 1;
}

// Adds {virtualKey, down} to the steps of its frame in the table at `steps`.
void addStep(lua_State* L, int steps, lua_Integer frame, int key, bool down) {
    // `steps` has to be an absolute index, since the stack grows here. For a new frame,
    // lua_rawseti takes the copy of the list, so the list itself is on top in either case.
    if (lua_rawgeti(L, steps, frame) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_rawseti(L, steps, frame);
    }
    lua_createtable(L, 2, 0);
    lua_pushinteger(L, key);
    lua_rawseti(L, -2, 1);
    lua_pushboolean(L, down);
    lua_rawseti(L, -2, 2);
    // Appends, so steps of one frame play in the order they were given: after two steps the new
    // pair becomes entry 3.
    lua_rawseti(L, -2, static_cast<lua_Integer>(lua_rawlen(L, -2) + 1));
    lua_pop(L, 1);
}

// host.keyScript{{frame, key, down}, ...} or host.keyScript("FILE"), whose lines read "FRAME KEY down|up"
// ('#' starts a comment); the key "Button" is the left mouse button. Every step is checked here, so that a
// bad one fails before the run.
int keyScript(lua_State* L) {
    lua_newtable(L);
    const int steps = lua_gettop(L);
    if (lua_type(L, 1) == LUA_TSTRING) {
        const std::string path = lua_tostring(L, 1);
        std::ifstream file(path);
        if (!file) return luaL_error(L, "host.keyScript: cannot open %s", path.c_str());
        std::string line;
        for (int number = 1; std::getline(file, line); ++number) {
            line = line.substr(0, line.find('#'));
            std::istringstream words(line);
            std::string frame, key, way, extra;
            if (!(words >> frame)) continue;
            const std::string where = path + ":" + std::to_string(number);
            char* end = nullptr;
            const long f = std::strtol(frame.c_str(), &end, 10);
            if (!(words >> key >> way) || (words >> extra) || *end || f < 0)
                return luaL_error(L, "%s: a step reads FRAME KEY down|up, not \"%s\"", where.c_str(), line.c_str());
            lua_pushstring(L, key.c_str());
            const int k = checkStepKey(L, -1, where.c_str());
            lua_pushstring(L, way.c_str());
            const bool down = checkDown(L, -1, where.c_str());
            lua_pop(L, 2);
            addStep(L, steps, f, k, down);
        }
    } else if (lua_istable(L, 1)) {
        const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, 1));
        for (lua_Integer i = 1; i <= n; ++i) {
            const std::string where = "host.keyScript: step " + std::to_string(i);
            if (lua_rawgeti(L, 1, i) != LUA_TTABLE) return luaL_error(L, "%s must be {frame, key, down}", where.c_str());
            lua_rawgeti(L, -1, 1);
            int isInteger = 0;
            const lua_Integer frame = lua_tointegerx(L, -1, &isInteger);
            if (!isInteger || frame < 0) return luaL_error(L, "%s: the frame must be an integer from 0", where.c_str());
            lua_rawgeti(L, -2, 2);
            const int key = checkStepKey(L, -1, where.c_str());
            lua_rawgeti(L, -3, 3);
            const bool down = checkDown(L, -1, where.c_str());
            lua_pop(L, 4);
            addStep(L, steps, frame, key, down);
        }
    } else {
        return luaL_error(L, "host.keyScript takes a list of {frame, key, down} or the name of a file, not %s", describe(L, 1).c_str());
    }
    lua_pushcclosure(L, playFrame, 1);
    return 1;
}

// host.setButton(down): the left mouse button held down or let go, as GetAsyncKeyState reports it.
int setButton(lua_State* L) {
    impl(L).setButton(checkDown(L, 1, "host.setButton(down)", "the button"));
    return 0;
}

// host.click(): the left button pressed and let go again, seen by a run loop as a real click.
int click(lua_State* L) {
    if (lua_gettop(L) != 0) return luaL_error(L, "host.click takes nothing, not %s", describe(L, 1).c_str());
    impl(L).pressClick();
    return 0;
}

// keys.NAME for a name that is no key's: an error that says which name, rather than a nil that KeyTest
// would refuse without it.
int noSuchKey(lua_State* L) {
    const char* name = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
    if (!name) return luaL_error(L, "keys are named by strings (keys.Left, keys[\"1\"]), not %s", describe(L, 2).c_str());
    // The names a newcomer tries first for the keys that the table names otherwise.
    const struct {
        const char* tried;
        const char* name;
    } others[] = {{"enter", "Return"}, {"esc", "Escape"}, {"ctrl", "Control"}, {"del", "Delete"}, {"option", "Alt"}};
    auto lowered = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string lower = lowered(name);
    const char* meant = nullptr;
    for (const tarnwick::KeyEntry& k : tarnwick::kKeyTable)
        if (lowered(k.name) == lower) meant = k.name;
    for (const auto& o : others)
        if (lower == o.tried) meant = o.name;
    if (meant) return luaL_error(L, "keys.%s names no key: keys.%s?", name, meant);
    return luaL_error(L, "keys.%s names no key: the names are those of the reference's table of keys (Left, Right, Up, Down, "
                         "Space, Return, Escape, A to Z, keys[\"0\"] to keys[\"9\"], F1 to F15, ...)",
                      name);
}

}  // namespace

void openKeys(lua_State* L) {
    // keys.NAME: the code that KeyTest takes for the key.
    lua_createtable(L, 0, static_cast<int>(std::size(tarnwick::kKeyTable)));
    for (const tarnwick::KeyEntry& k : tarnwick::kKeyTable) {
        lua_pushinteger(L, k.hostCode);
        lua_setfield(L, -2, k.name);
    }
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, noSuchKey);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "keys");
    lua_getglobal(L, "host");
    const luaL_Reg functions[] = {{"setKey", setKey}, {"keyScript", keyScript}, {"setButton", setButton}, {"click", click}, {nullptr, nullptr}};
    luaL_setfuncs(L, functions, 0);
    lua_pop(L, 1);
}

}  // namespace luahost
