-- A long run that makes and drops pictures, sprites and surfaces all the time, so that whatever
-- the plug-ins or the host lose per frame, per object or per surface shows as growth.
-- tarnwick_play tests/lua/soak.lua [--frames N] [--surface-frames N]
-- Every surface plays --surface-frames frames (default 1000) of the run and is then dropped for a
-- new one. It prints its peak memory at the end where the system tells it (/proc/self/status).
-- A host that defines the global `sample` has it called with the frame number after the first
-- frame and after each surface's last, outside every call into the plug-ins and with the collector's
-- work done: each time one surface is alive with the same number of sprites and of pictures.

local frames, surfaceFrames = 20000, 1000
for i = 1, #arg, 2 do
  local value = math.tointeger(tonumber(arg[i + 1]))
  if arg[i] == "--frames" and value and value > 0 then frames = value
  elseif arg[i] == "--surface-frames" and value and value > 0 then surfaceFrames = value
  else error("usage: soak.lua [--frames N] [--surface-frames N]", 0) end
end

local W, H, TILE = 320, 240, 64
local KEPT = 24 -- sprites on a surface at any time: each frame the oldest goes and a new one comes

local seed = 20211
local function random(n)
  seed = (seed * 1103515245 + 12345) % 2147483648
  return seed % n
end

local function disc(size, colour)
  local p = Picture(size, size)
  p:fill(function(x, y)
    local dx, dy = 2 * x + 1 - size, 2 * y + 1 - size
    return dx * dx + dy * dy <= (size - 1) * (size - 1) and colour or 0xFFFFFF
  end)
  return p
end
-- Pictures that live through the whole run, shared by many sprites.
local shared = {disc(16, 0xC03020), disc(20, 0x2060C0), disc(12, 0x30A040)}
local backdrops = {Picture(48, 48), Picture(80, 40)}
backdrops[1]:fill(function(x, y) return ((x // 8 + y // 8) % 2 == 0) and 0x404850 or 0x303840 end)
backdrops[2]:fill(function(x, y) return (x * 3 + y) % 256 * 0x010101 end)
local DEPTHS = {32, 16, 8, 24}

host.openWindow(W, H, "Soak")

local frame = 0
local function peakKb()
  local status = io.open("/proc/self/status", "r")
  if not status then return nil end
  local text = status:read("a")
  status:close()
  return math.tointeger(tonumber(text:match("VmHWM:%s*(%d+)")))
end

-- Drops everything the script no longer refers to before a sample; the host lets go of a collected
-- control after the next call into the plug-ins.
local function sample(surface)
  if not _G.sample then return end
  collectgarbage("collect")
  collectgarbage("collect")
  surface:KeyTest(0)
  _G.sample(frame)
end

-- One surface's life: made, filled, run for `count` frames, then closed and dropped.
local function play(count, first)
  local kept, index = {}, 0
  local surface
  local function add()
    local picture
    -- Every fourth a picture of its own, made and dropped with its sprite, for the image cache.
    if index % 4 == 0 then picture = disc(8 + random(16), 0x100000 * (1 + random(14)) + random(65536))
    else picture = shared[index % 4] end
    local sprite = surface:NewSprite(picture, random(W + 200) - 100 + surface.ScrollX, random(H + 200) - 100 + surface.ScrollY)
    sprite.Group = index % 3 - 1 -- -1 meets everyone, 0 no one, 1 only the others
    index = index + 1
    kept[(index - 1) % KEPT + 1] = {sprite = sprite, vx = random(7) - 3, vy = random(7) - 3}
  end
  surface = SpriteSurface{SurfaceWidth = W, SurfaceHeight = H, Depth = DEPTHS[1 + random(#DEPTHS)], FrameSpeed = 0,
                          ClickToStop = false, Backdrop = backdrops[1 + random(#backdrops)],
                          PaintTile = function(_, g, column, row)
                            if (column + row) % 3 == 0 then g:fillRect(4, 4, TILE - 8, TILE - 8, 0x605030) end
                          end,
                          Collision = function(_, s1, s2) s1.Priority, s2.Priority = s2.Priority, s1.Priority end}
  for _ = 1, KEPT do add() end
  local played = 0
  local dx, dy = 3, 2
  local function step(s)
    played = played + 1
    frame = frame + 1
    -- The oldest sprite goes, and a new one takes its place.
    local slot = index % KEPT + 1
    kept[slot].sprite:Close()
    add()
    for _, k in ipairs(kept) do k.sprite.X, k.sprite.Y = k.sprite.X + k.vx, k.sprite.Y + k.vy end
    -- The view wanders every way, across tiles and past the margin now and then.
    if played % 97 == 0 then dx, dy = random(41) - 20, random(41) - 20 end
    s:Scroll(dx, dy)
    if played % 250 == 0 then s.Depth = DEPTHS[1 + random(#DEPTHS)] end
    if played % 333 == 0 then s.Backdrop = backdrops[1 + random(#backdrops)] end
    -- A second surface made, shown once and dropped.
    if played % 100 == 50 then
      local other = SpriteSurface{Left = 0, Top = 0, Width = 64, Height = 48, Depth = 16}
      other:NewSprite(shared[1], 5, 5)
      other:Update()
      host.close(other)
    end
    if played >= count then s:Stop() end
  end
  surface.NextFrame = step
  if first then
    -- The first frame alone, so that the host can take its first sample outside the loop.
    surface:Update()
    sample(surface)
  end
  if played < count then
    surface:Run()
    sample(surface)
  end
  for _, k in ipairs(kept) do k.sprite:Close() end
  host.close(surface)
end

play(math.min(surfaceFrames, frames), true)
while frame < frames do play(math.min(surfaceFrames, frames - frame), false) end
local peak = peakKb()
print(string.format("%d frames: peak memory %s", frame, peak and (peak .. " kB") or "unknown"))
