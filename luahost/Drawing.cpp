// Pictures and graphics objects in Lua: made, loaded from PNG, read and written pixel by pixel, filled, saved.
#include <stb_image.h>

#include <cstring>
#include <limits>

#include "DrawText.h"
#include "Internal.h"

namespace luahost {

namespace {

using hostsim::Ref;

// The largest picture has 32767 x 32767 = 1,073,676,289 pixels, still within an int, which the
// casts of pixel counts in pixels and setPixels rely on.
constexpr int kMaxSide = 32767;  // what the host's newPicture accepts

}  // namespace

int32_t checkInt(lua_State* L, int i, const char* what) {
    int isInteger = 0;
    // The type is tested first because lua_tointegerx would also convert a string such as "12". A
    // float with a whole value passes (3.0 becomes 3), while 3.5 leaves isInteger at 0.
    const lua_Integer n = lua_type(L, i) == LUA_TNUMBER ? lua_tointegerx(L, i, &isInteger) : 0;
    if (!isInteger || n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
        luaL_error(L, "%s must be an Integer, not %s", what, describe(L, i).c_str());
    return static_cast<int32_t>(n);
}

uint32_t checkColour(lua_State* L, int i, const char* what) {
    int isInteger = 0;
    const lua_Integer n = lua_type(L, i) == LUA_TNUMBER ? lua_tointegerx(L, i, &isInteger) : 0;
    // The range is tested on the 64-bit value, before the cast: -1 is refused here rather than
    // wrapping to 0xFFFFFFFF. luaL_error does not return, so the cast sees only 0 to 0xFFFFFF.
    if (!isInteger || n < 0 || n > 0xFFFFFF) luaL_error(L, "%s must be a colour 0xRRGGBB, not %s", what, describe(L, i).c_str());
    return static_cast<uint32_t>(n);
}

// The picture or graphics object at i, usable.
Box* checkDrawable(lua_State* L, int i, const char* method) {
    Box* box = toBox(L, i);
    // An Instance is a box as well, but one without pixels. Calling p.fill(0xFF0000) with a dot
    // puts the number at index 1 and ends here, hence the hint about the colon.
    if (!box || box->kind == BoxKind::Instance)
        luaL_error(L, "%s needs a Picture or a Graphics before its arguments (write p:%s(...)), not %s", method, method,
                   describe(L, i).c_str());
    // The reason that unusable() answers completes the sentence of the message; null means that
    // the box can be used.
    if (const char* why = unusable(impl(L), box))
        luaL_error(L, "%s: this %s %s", method, box->kind == BoxKind::Picture ? "Picture" : "Graphics", why);
    return box;
}

namespace {

// Coordinates count from 0, so in a 4 x 3 picture (3, 2) is the last pixel and (4, 0) is refused.
void checkPoint(lua_State* L, const Box* box, int x, int y, const char* method) {
    hostsim::Host& host = impl(L).host;
    const int w = host.width(box->ref), h = host.height(box->ref);
    if (x < 0 || y < 0 || x >= w || y >= h) luaL_error(L, "%s: (%d, %d) is outside the %d x %d pixels", method, x, y, w, h);
}

int newPicture(lua_State* L) {
    const int32_t w = checkInt(L, 1, "Picture(width, height): the width");
    const int32_t h = checkInt(L, 2, "Picture(width, height): the height");
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
        return luaL_error(L, "Picture(width, height): %d x %d is no picture size (1 to %d each way)", w, h, kMaxSide);
    Ref picture = impl(L).host.newPicture(w, h);
    if (!picture) return luaL_error(L, "Picture(%d, %d): the host could not make it", w, h);
    // The picture's reference comes with a lock, and `true` hands that lock to the box, which owes
    // it back to the host.
    pushRef(L, picture, true);
    return 1;
}

int loadPicture(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    int w = 0, h = 0, channels = 0;
    // The 4 asks for red, green, blue and alpha bytes whatever the file holds, so the loop below
    // can step by 4; `channels` merely receives the file's own count.
    unsigned char* rgba = stbi_load(path, &w, &h, &channels, 4);
    if (!rgba) return luaL_error(L, "Picture.load: cannot read %s: %s", path, stbi_failure_reason());
    // Tested before the pixels are copied. The decoder's buffer is freed by hand on this path,
    // since the error leaves the function at once.
    if (w > kMaxSide || h > kMaxSide) {
        stbi_image_free(rgba);
        return luaL_error(L, "Picture.load: %s is %d x %d, larger than a picture can be", path, w, h);
    }
    // A picture has no alpha. What a paint program saves as see-through (less than half opaque)
    // becomes white, which a sprite shows as transparent; the rest keeps its colour.
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const unsigned char* p = rgba + i * 4;
        // Bytes 0x12, 0x34, 0x56 with alpha 128 give 0x123456; with alpha 127 they give 0xFFFFFF.
        // Alpha only chooses between the two, and nothing is blended.
        pixels[i] = p[3] < 128 ? 0xFFFFFF : uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
    stbi_image_free(rgba);
    hostsim::Host& host = impl(L).host;
    Ref picture = host.newPicture(w, h);
    if (!picture) return luaL_error(L, "Picture.load: the host could not make a %d x %d picture", w, h);
    host.setPixels(picture, pixels);
    pushRef(L, picture, true);
    return 1;
}

int drawableIndex(lua_State* L) {
    // Only a real string is read, because lua_tostring would turn a number key into a string in
    // place. Any other key is called "that" in the message.
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
    // A method is found on a closed object too: its call raises the error, inside the caller's pcall
    // (and closing again is no use, and no error either).
    lua_pushvalue(L, 2);
    // The upvalue is the table of methods that makeMetatable filled. The raw lookup replaces the
    // copied key with what it finds, so a function is already in place as the answer.
    if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TFUNCTION) return 1;
    lua_pop(L, 1);
    // Width, Height and unknown names get this far, so unlike a method's name they raise an error
    // at once on a closed object.
    Box* box = checkDrawable(L, 1, "a picture's member");
    if (key && (std::strcmp(key, "Width") == 0 || std::strcmp(key, "Height") == 0)) {
        hostsim::Host& host = impl(L).host;
        // The key is one of the two names here, so its first letter tells them apart.
        lua_pushinteger(L, key[0] == 'W' ? host.width(box->ref) : host.height(box->ref));
        return 1;
    }
    return luaL_error(L, "a %s has Width, Height and the methods pixel, setPixel, fill, fillRect, drawPicture, pixels, "
                         "setPixels%s, save, text and textSize; not %s", box->kind == BoxKind::Picture ? "Picture" : "Graphics",
                      box->kind == BoxKind::Picture ? ", close" : "", key ? key : "that");
}

// A userdata has no fields of its own, so each assignment from a script, to Width or to a new
// name, comes here.
int drawableNewIndex(lua_State* L) {
    return luaL_error(L, "a picture's size is given when it is made; its pixels change through its methods");
}

int pixel(lua_State* L) {
    Box* box = checkDrawable(L, 1, "pixel");
    const int x = checkInt(L, 2, "pixel(x, y): x"), y = checkInt(L, 3, "pixel(x, y): y");
    checkPoint(L, box, x, y, "pixel");
    lua_pushinteger(L, impl(L).host.pixel(box->ref, x, y));
    return 1;
}

int setPixel(lua_State* L) {
    Box* box = checkDrawable(L, 1, "setPixel");
    const int x = checkInt(L, 2, "setPixel(x, y, rgb): x"), y = checkInt(L, 3, "setPixel(x, y, rgb): y");
    const uint32_t rgb = checkColour(L, 4, "setPixel(x, y, rgb): rgb");
    // The bounds come after the type checks, so that nothing is drawn until every argument has
    // passed.
    checkPoint(L, box, x, y, "setPixel");
    impl(L).host.fillRect(box->ref, x, y, 1, 1, rgb);
    return 0;
}

int fillRect(lua_State* L) {
    Box* box = checkDrawable(L, 1, "fillRect");
    const int x = checkInt(L, 2, "fillRect(x, y, width, height, rgb): x"), y = checkInt(L, 3, "fillRect(x, y, width, height, rgb): y");
    const int w = checkInt(L, 4, "fillRect(x, y, width, height, rgb): width");
    const int h = checkInt(L, 5, "fillRect(x, y, width, height, rgb): height");
    const uint32_t rgb = checkColour(L, 6, "fillRect(x, y, width, height, rgb): rgb");
    // Position and size go to the host as given, zero and negative ones included; no bounds are
    // tested here, unlike in setPixel.
    impl(L).host.fillRect(box->ref, x, y, w, h, rgb);
    return 0;
}

// fill(rgb), or fill(function(x, y) return rgb end) for every pixel, row by row.
int fill(lua_State* L) {
    Box* box = checkDrawable(L, 1, "fill");
    hostsim::Host& host = impl(L).host;
    // Only a true function is called for each pixel; a table with a __call entry goes to
    // checkColour and is refused.
    if (!lua_isfunction(L, 2)) {
        const uint32_t rgb = checkColour(L, 2, "fill(rgb or function)");
        host.fillRect(box->ref, 0, 0, host.width(box->ref), host.height(box->ref), rgb);
        return 0;
    }
    const int w = host.width(box->ref), h = host.height(box->ref);
    // The answers are gathered here and set in one go after the loop. The function can therefore
    // still read the old pixels with pixel(), and an error halfway through sets none of the
    // answers.
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // lua_call takes the function off the stack, so it is pushed afresh for each pixel.
            lua_pushvalue(L, 2);
            lua_pushinteger(L, x);
            lua_pushinteger(L, y);
            lua_call(L, 2, 1);
            // A function that returns nothing leaves nil here, which is refused. In a picture 4
            // wide, the answer for (1, 2) goes to index 2 * 4 + 1 = 9.
            pixels[static_cast<size_t>(y) * w + x] = checkColour(L, -1, "fill: the function's answer");
            lua_pop(L, 1);
        }
    host.setPixels(box->ref, pixels);
    return 0;
}

int drawPicture(lua_State* L) {
    Box* box = checkDrawable(L, 1, "drawPicture");
    Box* picture = toBox(L, 2);
    // The order matters: `kind` is read only once there is a box, and a closed picture is refused
    // last. A Graphics can be drawn on but is no source.
    if (!picture || picture->kind != BoxKind::Picture || unusable(impl(L), picture))
        return luaL_error(L, "drawPicture(picture, x, y): the picture must be a Picture, not %s", describe(L, 2).c_str());
    const int x = checkInt(L, 3, "drawPicture(picture, x, y): x"), y = checkInt(L, 4, "drawPicture(picture, x, y): y");
    impl(L).host.drawPicture(box->ref, picture->ref, x, y);
    return 0;
}

// All pixels at once: a table of width x height colours, row by row, from index 1.
int pixels(lua_State* L) {
    Box* box = checkDrawable(L, 1, "pixels");
    const std::vector<uint32_t> all = impl(L).host.pixels(box->ref);
    lua_createtable(L, static_cast<int>(all.size()), 0);
    for (size_t i = 0; i < all.size(); ++i) {
        lua_pushinteger(L, all[i]);
        // Lua's tables start at 1: in a picture 4 wide, pixel (1, 2) has index 9 here and 10 in
        // the table. lua_rawseti pops the colour, leaving the table on top.
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    return 1;
}

int setPixels(lua_State* L) {
    Box* box = checkDrawable(L, 1, "setPixels");
    luaL_checktype(L, 2, LUA_TTABLE);
    hostsim::Host& host = impl(L).host;
    const size_t n = static_cast<size_t>(host.width(box->ref)) * host.height(box->ref);
    // The length must match exactly, 12 colours for 4 x 3, and is taken raw, without asking a
    // __len entry.
    if (lua_rawlen(L, 2) != n)
        return luaL_error(L, "setPixels: the table holds %d colours, the picture %d", static_cast<int>(lua_rawlen(L, 2)), static_cast<int>(n));
    std::vector<uint32_t> all(n);
    for (size_t i = 0; i < n; ++i) {
        lua_rawgeti(L, 2, static_cast<lua_Integer>(i + 1));
        int isInteger = 0;
        const lua_Integer v = lua_tointegerx(L, -1, &isInteger);
        // A hole in the table reads as nil and is refused here with its place, counted from 1.
        if (!isInteger || v < 0 || v > 0xFFFFFF)
            return luaL_error(L, "setPixels: colour %d must be 0xRRGGBB, not %s", static_cast<int>(i + 1), describe(L, -1).c_str());
        all[i] = static_cast<uint32_t>(v);
        lua_pop(L, 1);
    }
    // Reached only when every colour has passed, so a bad one leaves the picture as it was.
    host.setPixels(box->ref, all);
    return 0;
}

int save(lua_State* L) {
    Box* box = checkDrawable(L, 1, "save");
    const char* path = luaL_checkstring(L, 2);
    if (!impl(L).host.savePng(box->ref, path)) return luaL_error(L, "save: cannot write %s", path);
    return 0;
}

// Gives the pixels back now rather than when the collector finds the picture; a second close does nothing.
int closePicture(lua_State* L) {
    // checkDrawable would raise an error for a closed picture, so the box is fetched directly and
    // a second close can go through.
    Box* box = toBox(L, 1);
    if (!box || box->kind != BoxKind::Picture) return luaL_error(L, "close needs a Picture (write p:close()), not %s", describe(L, 1).c_str());
    // Box holds its reason as a bare pointer, so the text passed must outlive the box, as a
    // literal does.
    closeBox(L, box, "is closed (picture:close)");
    return 0;
}

void makeMetatable(lua_State* L, const char* name) {
    luaL_newmetatable(L, name);
    markHostMetatable(L);
    static const luaL_Reg methods[] = {{"pixel", pixel},   {"setPixel", setPixel},       {"fill", fill},
                                       {"fillRect", fillRect}, {"drawPicture", drawPicture}, {"pixels", pixels},
                                       {"setPixels", setPixels}, {"save", save},           {nullptr, nullptr}};
    lua_newtable(L);
    luaL_setfuncs(L, methods, 0);
    // The text methods join the same table, so drawableIndex finds them in the same lookup.
    luaL_setfuncs(L, textMethods, 0);
    if (std::strcmp(name, "host.Picture") == 0) {
        lua_pushcfunction(L, closePicture);
        lua_setfield(L, -2, "close");
    }
    // The closure takes the methods table off the stack as its upvalue, which leaves the metatable
    // on top for the entries that follow and for setBoxMetamethods.
    lua_pushcclosure(L, drawableIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, drawableNewIndex);
    lua_setfield(L, -2, "__newindex");
    setBoxMetamethods(L);
    // The registry keeps the metatable under its name, where pushWindowGraphics looks it up.
    lua_pop(L, 1);
}

}  // namespace

void openDrawing(lua_State* L) {
    makeMetatable(L, "host.Picture");
    makeMetatable(L, "host.Graphics");
    // Picture(width, height) and Picture.load(path): a table that can be called.
    lua_newtable(L);
    lua_pushcfunction(L, loadPicture);
    lua_setfield(L, -2, "load");
    lua_newtable(L);
    lua_pushcfunction(L, [](lua_State* S) {
        // __call passes the called table first; without removing it, newPicture would take the
        // table for the width.
        lua_remove(S, 1);
        return newPicture(S);
    });
    lua_setfield(L, -2, "__call");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "Picture");
}

void pushWindowGraphics(lua_State* L) {
    // Each call makes a new box, past pushRef and its cache. It is not owned, so it has no lock to
    // give back, and its borrow of 0 means that it does not expire with a handler.
    Box* box = static_cast<Box*>(lua_newuserdatauv(L, sizeof(Box), 0));
    *box = Box{kBoxTag, BoxKind::Graphics, false, false, nullptr, impl(L).host.window(), 0, nullptr};
    // openDrawing must have run before, or there is no metatable of this name to give the box.
    luaL_getmetatable(L, "host.Graphics");
    lua_setmetatable(L, -2);
}

}  // namespace luahost
