-- A scrolling tile map steered with the arrow keys: PaintTile draws the map, Scroll moves the view over it.
-- scripts/play examples/tilemap.lua [--frames N] [--out FILE.png]   (Escape ends it; without a live
-- window a key script steers, and it ends after 240 frames unless told otherwise)

local frames, out = nil, nil
for i = 1, #arg, 2 do
  if arg[i] == "--frames" then frames = math.tointeger(tonumber(arg[i + 1]))
  elseif arg[i] == "--out" then out = arg[i + 1]
  else error("usage: tilemap.lua [--frames N] [--out FILE.png]", 0) end
end

-- The map, one character a 64 x 64 tile: grass, water, sand, forest, rock, a road.
local MAP = {
  "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
  "~~....TTTT.......~~~~.....^^^~",
  "~....TTTTTT.=====~~~~....^^^^~",
  "~...TTTTTT..=..........^^^^^.~",
  "~..:::TT....=....TT.....^^^..~",
  "~.:::::.....=...TTTT.........~",
  "~.::::......=====TTTT....::..~",
  "~............=....TT....::::.~",
  "~~....~~~....=.........::::..~",
  "~~~..~~~~~...=====.....:::...~",
  "~~~~~~~~~~.......=...........~",
  "~~~~~~~~~.....TT.=....^^.....~",
  "~~~~~~~~.....TTTT=...^^^^....~",
  "~~~~~~~.......TT.=....^^.....~",
  "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
}
local COLOURS = {["."] = 0x5C9C48, ["~"] = 0x2858A0, [":"] = 0xD8C890, T = 0x2E6A2A, ["^"] = 0x8C8C84, ["="] = 0xA07850}
local TILE, VIEW_W, VIEW_H = 64, 640, 480
local MAP_W, MAP_H = #MAP[1] * TILE, #MAP * TILE

local function at(column, row)
  local line = MAP[row + 1]
  if not line or column < 0 or column >= #line then return "~" end
  return line:sub(column + 1, column + 1)
end

local function paint(g, column, row)
  local kind = at(column, row)
  g:fill(COLOURS[kind])
  if kind == "T" then
    for k = 0, 3 do g:fillRect(8 + (k % 2) * 28, 8 + (k // 2) * 28, 18, 18, 0x1C4A1A) end
  elseif kind == "~" then
    for y = 8, TILE - 1, 16 do g:fillRect((row * 7 + y) % 32, y, 20, 2, 0x4878C0) end
  elseif kind == "^" then
    g:fillRect(16, 20, 32, 28, 0x6C6C66)
  end
  g:fillRect(0, 0, TILE, 1, 0x000000)
  g:fillRect(0, 0, 1, TILE, 0x000000)
end

host.openWindow(VIEW_W, VIEW_H, "Tile map")
local surface = SpriteSurface{SurfaceWidth = VIEW_W, SurfaceHeight = VIEW_H, Depth = 32, FrameSpeed = 1, ClickToStop = false,
                              PaintTile = function(_, g, column, row) paint(g, column, row) end}

-- A marker at the centre of the view, kept there on screen while the view moves.
local marker = Picture(16, 16)
marker:fill(function(x, y)
  local dx, dy = 2 * x - 15, 2 * y - 15
  return dx * dx + dy * dy < 200 and 0xF04020 or 0xFFFFFF
end)
local me = surface:NewSprite(marker, 0, 0)

local LEFT, RIGHT, DOWN, UP, ESCAPE = 123, 124, 125, 126, 53
local STEP = 6
local keys = host.keyScript{{1, "Right", true}, {90, "Down", true}, {150, "Right", false}, {200, "Down", false},
                            {200, "Left", true}, {230, "Left", false}}
local limit = frames or (host.live() and math.huge or 240)
local frame = 0

surface.NextFrame = function(s)
  frame = frame + 1
  if frame >= limit or s:KeyTest(ESCAPE) then s:Stop() return end
  if not host.live() then keys(frame) end
  local dx, dy = 0, 0
  if s:KeyTest(RIGHT) then dx = dx + STEP end
  if s:KeyTest(LEFT) then dx = dx - STEP end
  if s:KeyTest(DOWN) then dy = dy + STEP end
  if s:KeyTest(UP) then dy = dy - STEP end
  -- The view stays over the map.
  dx = math.max(-s.ScrollX, math.min(MAP_W - VIEW_W - s.ScrollX, dx))
  dy = math.max(-s.ScrollY, math.min(MAP_H - VIEW_H - s.ScrollY, dy))
  if dx ~= 0 or dy ~= 0 then s:Scroll(dx, dy) end
  me.ScreenX, me.ScreenY = VIEW_W // 2 - 8, VIEW_H // 2 - 8
end

surface:Run()
-- Closing the live window closes the surface with it.
if host.isClosed(surface) then
  print(string.format("%d frames; the window was closed", frame))
  return
end
if out then host.window:save(out) end
print(string.format("%d frames; the view ends at (%d, %d), over tile %d,%d", frame, surface.ScrollX, surface.ScrollY,
                    (surface.ScrollX + VIEW_W // 2) // TILE, (surface.ScrollY + VIEW_H // 2) // TILE))
