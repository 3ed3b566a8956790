-- A small collision toy: balls bounce in a box, and each pair that meets swaps its speeds and flashes.
-- scripts/play examples/collision.lua [--frames N] [--balls N]   (Space adds a ball, Escape ends it)

local frames, count = 300, 12
for i = 1, #arg, 2 do
  if arg[i] == "--frames" then frames = math.tointeger(tonumber(arg[i + 1]))
  elseif arg[i] == "--balls" then count = math.tointeger(tonumber(arg[i + 1]))
  else error("usage: collision.lua [--frames N] [--balls N]", 0) end
end

local W, H, SIZE = 480, 360, 24
local function ball(colour)
  local p = Picture(SIZE, SIZE)
  p:fill(function(x, y)
    local dx, dy = 2 * x + 1 - SIZE, 2 * y + 1 - SIZE
    return dx * dx + dy * dy <= (SIZE - 1) * (SIZE - 1) and colour or 0xFFFFFF
  end)
  return p
end
local colours = {ball(0x3070E0), ball(0xE05030), ball(0x40B040)}
local flash = ball(0xFFE040)

host.openWindow(W, H, "Collision toy")
local backdrop = Picture(32, 32)
backdrop:fill(function(x, y) return ((x // 16 + y // 16) % 2 == 0) and 0x303840 or 0x283038 end)
local surface = SpriteSurface{SurfaceWidth = W, SurfaceHeight = H, Depth = 32, FrameSpeed = 1, ClickToStop = false,
                              Backdrop = backdrop}

-- A fixed sequence of numbers, so that every run is the same.
local seed = 12345
local function random(n)
  seed = (seed * 1103515245 + 12345) % 2147483648
  return seed % n
end

local balls, bySprite = {}, {}
local function add()
  local b = {x = random(W - SIZE), y = random(H - SIZE), vx = random(7) - 3, vy = random(7) - 3, flash = 0}
  if b.vx == 0 then b.vx = 2 end
  b.picture = colours[#balls % 3 + 1]
  b.sprite = surface:NewSprite(b.picture, b.x, b.y)
  b.sprite.Group = -1 -- a negative group meets its own members
  balls[#balls + 1] = b
  bySprite[b.sprite] = b
end

-- Collision wants its handler before the surface opens, which its first method call does.
local meetings = 0
surface.Collision = function(_, s1, s2)
  local a, b = bySprite[s1], bySprite[s2]
  local dx, dy = b.x - a.x, b.y - a.y
  if dx * (b.vx - a.vx) + dy * (b.vy - a.vy) >= 0 then return end -- already parting
  a.vx, b.vx, a.vy, b.vy = b.vx, a.vx, b.vy, a.vy
  for _, x in ipairs{a, b} do
    x.flash = 6
    x.sprite.Image = flash
  end
  meetings = meetings + 1
  DrelboString(string.format("meeting %d: balls at (%d, %d) and (%d, %d)", meetings, a.x, a.y, b.x, b.y))
end

for _ = 1, count do add() end

local SPACE, ESCAPE = 49, 53
local frame, spaceWas = 0, false
surface.NextFrame = function(s)
  frame = frame + 1
  if frame >= frames or s:KeyTest(ESCAPE) then s:Stop() return end
  local space = s:KeyTest(SPACE)
  if space and not spaceWas then add() end
  spaceWas = space
  for _, b in ipairs(balls) do
    b.x, b.y = b.x + b.vx, b.y + b.vy
    if b.x < 0 or b.x > W - SIZE then b.vx = -b.vx end
    if b.y < 0 or b.y > H - SIZE then b.vy = -b.vy end
    b.x, b.y = math.max(0, math.min(W - SIZE, b.x)), math.max(0, math.min(H - SIZE, b.y))
    b.sprite.X, b.sprite.Y = b.x, b.y
    if b.flash > 0 then
      b.flash = b.flash - 1
      if b.flash == 0 then b.sprite.Image = b.picture end
    end
  end
end

surface:Run()
print(string.format("%d frames, %d balls, %d meetings", frame, #balls, meetings))
