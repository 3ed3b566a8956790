// text and textSize of pictures and graphics objects: strings drawn by the text renderer into their pixels.
#include "DrawText.h"

#include <string_view>

#include "TextRenderer.h"

namespace luahost {

namespace {

std::string_view checkText(lua_State* L, int i, const char* what) {
    if (lua_type(L, i) != LUA_TSTRING && lua_type(L, i) != LUA_TNUMBER)
        luaL_error(L, "%s must be a string, not %s", what, describe(L, i).c_str());
    size_t length = 0;
    const char* s = lua_tolstring(L, i, &length);
    return {s, length};
}

int checkSize(lua_State* L, int i, const char* what) {
    if (lua_isnoneornil(L, i)) return text::kDefaultSize;
    const int32_t size = checkInt(L, i, what);
    if (size < 1 || size > text::kMaxSize)
        luaL_error(L, "%s must be 1 to %d pixels, not %d", what, text::kMaxSize, static_cast<int>(size));
    return size;
}

// p:text(x, y, string, rgb [, size]): the string with the top-left corner of its box at (x, y).
int drawText(lua_State* L) {
    Box* box = checkDrawable(L, 1, "text");
    const int32_t x = checkInt(L, 2, "text(x, y, string, rgb [, size]): x");
    const int32_t y = checkInt(L, 3, "text(x, y, string, rgb [, size]): y");
    const std::string_view s = checkText(L, 4, "text(x, y, string, rgb [, size]): the string");
    const uint32_t rgb = checkColour(L, 5, "text(x, y, string, rgb [, size]): rgb");
    const int size = checkSize(L, 6, "text(x, y, string, rgb [, size]): the size");
    const hostsim::PixelRows rows = impl(L).host.pixelRows(box->ref);
    text::draw({rows.pixels, rows.width, rows.height}, x, y, s, rgb, size);
    return 0;
}

// p:textSize(string [, size]) answers the width and height of the box that text fills.
int textSize(lua_State* L) {
    checkDrawable(L, 1, "textSize");
    const std::string_view s = checkText(L, 2, "textSize(string [, size]): the string");
    const int size = checkSize(L, 3, "textSize(string [, size]): the size");
    const text::Extent extent = text::measure(s, size);
    lua_pushinteger(L, extent.width);
    lua_pushinteger(L, extent.height);
    return 2;
}

}  // namespace

const luaL_Reg textMethods[] = {{"text", drawText}, {"textSize", textSize}, {nullptr, nullptr}};

}  // namespace luahost
