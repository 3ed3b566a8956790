// Text on pictures and graphics objects in Lua (DrawText.cpp), and the checkers it shares with Drawing.cpp.
#pragma once

#include <lua.hpp>

#include <cstdint>

#include "Internal.h"

namespace luahost {

// The picture's or graphics object's methods text and textSize, for its metatable.
extern const luaL_Reg textMethods[];

// Argument checkers of the drawing methods: each raises an error naming `what` and the value.
int32_t checkInt(lua_State* L, int i, const char* what);
uint32_t checkColour(lua_State* L, int i, const char* what);
// The picture or graphics object at i, usable.
Box* checkDrawable(lua_State* L, int i, const char* method);

}  // namespace luahost
