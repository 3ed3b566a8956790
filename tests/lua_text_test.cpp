// Text in Lua: text and textSize on pictures, the window and a handler's Graphics, a sprite whose
// picture holds text, and the errors that wrong arguments raise.
#include <gtest/gtest.h>

#include <string>

#include "support/LuaTest.h"

namespace {

// Lua that answers where the pixels of a drawable differ from `paper`: "x0 y0 x1 y1" (x1, y1 past
// the last), or "none".
const char kInkBox[] = R"lua(
  function inkBox(g, paper)
    local w, all = g.Width, g:pixels()
    local x0, y0, x1, y1 = math.huge, math.huge, -1, -1
    for i, c in ipairs(all) do
      if c ~= paper then
        local x, y = (i - 1) % w, (i - 1) // w
        x0, y0, x1, y1 = math.min(x0, x), math.min(y0, y), math.max(x1, x + 1), math.max(y1, y + 1)
      end
    end
    if x1 < 0 then return "none" end
    return string.format("%d %d %d %d", x0, y0, x1, y1)
  end
  -- Whether the ink lies inside the box of w x h at (x, y), and there is some.
  function inside(box, x, y, w, h)
    if box == "none" then return "no ink" end
    local x0, y0, x1, y1 = box:match("(%-?%d+) (%-?%d+) (%-?%d+) (%-?%d+)")
    x0, y0, x1, y1 = tonumber(x0), tonumber(y0), tonumber(x1), tonumber(y1)
    if x0 >= x and y0 >= y and x1 <= x + w and y1 <= y + h then return "inside" end
    return string.format("ink %s outside the box %d %d %d %d", box, x, y, w, h)
  end
)lua";

// Gives each test the Lua helpers inkBox and inside as globals, which later eval calls of the same
// test can use. inkBox turns the flat, 1-based pixel list into coordinates: with a width of 200,
// entry 201 is (0, 1). Its right and bottom edges lie one past the last ink pixel, so ink that
// exactly fills a box still counts as inside.
class LuaTextTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        // The chunk only defines functions and returns nothing, which eval reports as "nil".
        ASSERT_EQ(eval(kInkBox), "nil");
    }
};

}  // namespace

// Each part draws text on a filled ground and checks that the differing pixels lie in the box that
// textSize gives for the same string and size. The box height equals the size: 16 by default, 40
// when asked. In the last part the window opened by the second is still there. Column 1, row 0 is
// used because that tile lies wholly within the 160 x 100 surface: it covers x 64 to 127 and y 0
// to 63, which the loop copies into a picture. The handler measures its own Graphics during the
// call and keeps only the resulting string.
TEST_F(LuaTextTest, PicturesTheWindowAndAHandlersGraphicsTakeTextInsideItsBox) {
    // A picture, at the default size and at another.
    EXPECT_EQ(eval(R"(
      local p = Picture(200, 60)
      p:fill(0x102030)
      p:text(7, 9, "Score 42", 0xFFFF00)
      local w, h = p:textSize("Score 42")
      local big = Picture(300, 80)
      big:fill(0x102030)
      big:text(3, 4, "Score 42", 0xFFFF00, 40)
      local bw, bh = big:textSize("Score 42", 40)
      return inside(inkBox(p, 0x102030), 7, 9, w, h) .. ", " .. h .. ", " .. inside(inkBox(big, 0x102030), 3, 4, bw, bh) .. ", " .. bh)"),
              "inside, 16, inside, 40");
    // The window.
    EXPECT_EQ(eval(R"(
      host.openWindow(160, 100)
      host.window:fill(0)
      host.window:text(50, 60, "Wave 3", 0xFFFFFF, 20)
      local w, h = host.window:textSize("Wave 3", 20)
      return inside(inkBox(host.window, 0), 50, 60, w, h))"),
              "inside");
    // A PaintTile handler's Graphics: the text stays with the tile, so the frame shows it there.
    EXPECT_EQ(eval(R"(
      local found
      local s = SpriteSurface{Left = 0, Top = 0, Width = 160, Height = 100, Depth = 32}
      s.PaintTile = function(_, g, col, row)
        g:fill(0x000080)
        if col == 1 and row == 0 then
          g:text(2, 3, "7", 0xFFFFFF, 30)
          found = inside(inkBox(g, 0x000080), 2, 3, g:textSize("7", 30))
        end
      end
      s:Update()
      host.close(s)
      local seen = Picture(64, 64)
      for y = 0, 63 do for x = 0, 63 do seen:setPixel(x, y, host.window:pixel(64 + x, y)) end end
      return found .. ", on the window: " .. inside(inkBox(seen, 0x000080), 2, 3, seen:textSize("7", 30)))"),
              "inside, on the window: inside");
}

// The sprite stands at (30, 20), so picture pixel (x, y) is compared with window pixel (30 + x, 20
// + y). Where the picture is not white the window must show its exact colour, with no blending
// into the backdrop. The 1 x 1 probe waits at (0, 0), clear of the sprite, until that comparison
// is done. It is then put on a pure black pixel and on a white one. As hits is cleared before each
// of those updates, each figure is the number of Collision calls from one Update. The two sprites
// are in different groups, 1 and 2.
TEST_F(LuaTextTest, ASpriteWhosePictureHoldsTextIsAnOrdinarySprite) {
    // Black text on white: the white is transparent, every other pixel (the anti-aliased ones too) is
    // shown over the backdrop and collides.
    EXPECT_EQ(eval(R"(
      host.openWindow(200, 100)
      local hits = 0
      local s = SpriteSurface{Left = 0, Top = 0, Width = 200, Height = 100, Depth = 32,
                              Collision = function() hits = hits + 1 end}
      local backdrop = Picture(200, 100)
      backdrop:fill(0x336699)
      s.Backdrop = backdrop
      local w, h = backdrop:textSize("Hi!", 40)
      local p = Picture(w, h)
      p:text(0, 0, "Hi!", 0x000000, 40)
      local sprite = s:NewSprite(p, 30, 20)
      sprite.Group = 1
      local dot = Picture(1, 1)
      dot:fill(0x00FF00)
      local probe = s:NewSprite(dot, 0, 0)
      probe.Group = 2
      s:Update()
      local wrong = 0
      for y = 0, h - 1 do
        for x = 0, w - 1 do
          local want = p:pixel(x, y) == 0xFFFFFF and 0x336699 or p:pixel(x, y)
          if host.window:pixel(30 + x, 20 + y) ~= want then wrong = wrong + 1 end
        end
      end
      -- The probe over a pixel of ink collides; over a white pixel inside the box, it does not.
      local inkX, inkY, paperX, paperY
      for y = 0, h - 1 do
        for x = 0, w - 1 do
          if p:pixel(x, y) == 0 and not inkX then inkX, inkY = x, y end
          if p:pixel(x, y) == 0xFFFFFF and x > 0 and not paperX then paperX, paperY = x, y end
        end
      end
      probe.X, probe.Y = 30 + inkX, 20 + inkY
      hits = 0
      s:Update()
      local onInk = hits
      probe.X, probe.Y = 30 + paperX, 20 + paperY
      hits = 0
      s:Update()
      return wrong .. " pixels wrong, " .. onInk .. " collision on ink, " .. hits .. " on paper")"),
              "0 pixels wrong, 1 collision on ink, 0 on paper");
}

TEST_F(LuaTextTest, WrongArgumentsRaiseErrorsThatQuoteTheCall) {
    // The picture is a Lua global on purpose: each case below is an eval of its own, and a local
    // would be gone by then.
    ASSERT_EQ(eval("p = Picture(40, 20)"), "nil");
    // The numeric cases sit just past the limits: 0x1000000 is 16777216, one above the highest
    // colour 0xFFFFFF, and sizes 0 and 1025 flank the range 1 to 1024. The last two cases call
    // with a dot instead of a colon, so the first argument lands where the picture belongs, and
    // the message names that value.
    struct Case {
        const char* call;
        const char* error;
    } cases[] = {
        {"p:text(1.5, 0, 'a', 0)", "text(x, y, string, rgb [, size]): x must be an Integer, not a number (1.5)"},
        {"p:text(0, nil, 'a', 0)", "text(x, y, string, rgb [, size]): y must be an Integer, not nil"},
        {"p:text(0, 0, {}, 0)", "text(x, y, string, rgb [, size]): the string must be a string, not a table"},
        {"p:text(0, 0, 'a', 0x1000000)", "text(x, y, string, rgb [, size]): rgb must be a colour 0xRRGGBB, not a number (16777216)"},
        {"p:text(0, 0, 'a', 0, 0)", "text(x, y, string, rgb [, size]): the size must be 1 to 1024 pixels, not 0"},
        {"p:text(0, 0, 'a', 0, 1025)", "text(x, y, string, rgb [, size]): the size must be 1 to 1024 pixels, not 1025"},
        {"p:textSize(true)", "textSize(string [, size]): the string must be a string, not true"},
        {"p:textSize('a', 'big')", "textSize(string [, size]): the size must be an Integer, not a string"},
        {"p.textSize(3, 'a')", "textSize needs a Picture or a Graphics before its arguments (write p:textSize(...)), not a number (3)"},
        {"p.text(nil, 0, 0, 'a', 0)", "text needs a Picture or a Graphics before its arguments (write p:text(...)), not nil"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(std::string("return ") + c.call), std::string("error: test:1: ") + c.error) << c.call;
    // A number is written as Lua writes it; an empty string is nothing wide and a line high.
    EXPECT_EQ(eval("local a, b = p:textSize(120) local c, d = p:textSize('120') return a == c and b == d"), "true");
    // textSize returns width and height, and the table constructor collects both. The first pair,
    // 0 and 16, uses the default size; the second, 0 and 30, the size given.
    EXPECT_EQ(eval("return table.concat({p:textSize('')}, ' ') .. ' ' .. table.concat({p:textSize('', 30)}, ' ')"), "0 16 0 30");
}
