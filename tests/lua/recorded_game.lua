-- A small game for the recording tests: arrows steer a ball that drops a crumb every 8th frame, a click ends it.
-- tarnwick_play [--record FILE] recorded_game.lua OUT.png [KEY_SCRIPT|-] [FRAME_SPEED]
-- (the key script plays where no live window is)
local out, keyFile, frameSpeed = arg[1], arg[2] ~= "-" and arg[2] or nil, math.tointeger(tonumber(arg[3] or 1))
local W, H, STEP = 320, 240, 2

local function disc(size, colour)
  local p = Picture(size, size)
  p:fill(function(x, y)
    local dx, dy = 2 * x + 1 - size, 2 * y + 1 - size
    return dx * dx + dy * dy <= (size - 1) * (size - 1) and colour or 0xFFFFFF
  end)
  return p
end
local ball, crumb = disc(16, 0xE04020), disc(6, 0x2060C0)
local backdrop = Picture(32, 32)
backdrop:fill(function(x, y) return ((x // 16 + y // 16) % 2 == 0) and 0xD8E0C8 or 0xC8D4B8 end)

host.openWindow(W, H, "Recorded game")
local surface = SpriteSurface{SurfaceWidth = W, SurfaceHeight = H, Depth = 32, FrameSpeed = frameSpeed, ClickToStop = true,
                              Backdrop = backdrop}
local player = surface:NewSprite(ball, W // 2 - 8, H // 2 - 8)
player.Priority = 10
local crumbs, keys = {}, nil
if keyFile and not host.live() then keys = host.keyScript(keyFile) end

local frame = 0
surface.NextFrame = function(s)
  frame = frame + 1
  if frame == 1 then print("the game runs") end
  if keys then keys(frame) end
  local dx = (s:KeyTest(124) and STEP or 0) - (s:KeyTest(123) and STEP or 0)
  local dy = (s:KeyTest(125) and STEP or 0) - (s:KeyTest(126) and STEP or 0)
  player.X = math.max(0, math.min(W - 16, player.X + dx))
  player.Y = math.max(0, math.min(H - 16, player.Y + dy))
  if frame % 8 == 0 and #crumbs < 400 then crumbs[#crumbs + 1] = s:NewSprite(crumb, player.X + 5, player.Y + 5) end
end

-- Frame 0 holds the keys that were down already when the first frame read them.
if keys then keys(0) end
surface:Run()
print(string.format("%d frames; the ball ends at (%d, %d) after %d crumbs", frame, player.X, player.Y, #crumbs))
host.window:save(out)
local status = io.open("/proc/self/status", "r")
if status then
  print(string.format("peak memory %s kB", status:read("a"):match("VmHWM:%s*(%d+)")))
  status:close()
end
