-- A particle toy of a few thousand sprites: a fountain, fireworks or snow, each particle a sprite that
-- changes its picture as it ages.
-- scripts/play examples/particles.lua [--frames N] [--particles N] [--out FILE.png]
-- Keys: the arrows move the fountain, Space throws a burst, 1 fountain, 2 fireworks, 3 snow, Page Up and
-- Page Down add or take away 500 particles, Escape ends. Without a live window a key script plays, as fast
-- as it goes, for 600 frames unless told otherwise.

local frames, count, out = nil, 2000, nil
for i = 1, #arg, 2 do
  local a, v = arg[i], arg[i + 1]
  if a == "--frames" and tonumber(v) then frames = math.tointeger(tonumber(v))
  elseif a == "--particles" and tonumber(v) then count = math.tointeger(tonumber(v))
  elseif a == "--out" and v then out = v
  else error("usage: particles.lua [--frames N] [--particles N] [--out FILE.png]", 0) end
end

local W, H = 640, 480
local STEP, FEWEST, MOST = 500, 500, 6000
local SUB = 16          -- positions and speeds in sixteenths of a pixel, so that every run is the same
local GRAVITY = 3       -- sixteenths of a pixel a frame, each frame
local AGES = 8          -- pictures a particle goes through as it ages
local LIFE = 120        -- frames of a particle's life, AGES pictures of LIFE / AGES frames each
local MODES = {"fountain", "fireworks", "snow"}

host.openWindow(W, H, "Particles")
local live = host.live()
local backdrop = Picture(64, 64)
backdrop:fill(function(x, y) return 0x0A0A18 + ((x + y) % 32 == 0 and 0x060606 or 0) end)
local surface = SpriteSurface{SurfaceWidth = W, SurfaceHeight = H, Depth = 32, ClickToStop = false, Backdrop = backdrop,
                              FrameSpeed = live and 1 or 0}

-- xorshift32, so that the key script plays the same toy every time.
local seed = 0x1234567
local function random(n)
  seed = seed ~ (seed << 13) & 0xFFFFFFFF
  seed = seed ~ (seed >> 17)
  seed = seed ~ (seed << 5) & 0xFFFFFFFF
  return seed % n
end

-- For each of three palettes, AGES pictures from bright to dim; white would be transparent, so the
-- brightest is just off it.
local function fade(r, g, b, age)
  local k = AGES - age
  return (r * k // AGES) << 16 | (g * k // AGES) << 8 | (b * k // AGES)
end
local function dot(size, rgb)
  local p = Picture(size, size)
  p:fill(function(x, y)
    local dx, dy = 2 * x + 1 - size, 2 * y + 1 - size
    return dx * dx + dy * dy <= size * size and rgb or 0xFFFFFF
  end)
  return p
end
local PALETTES = {{254, 210, 90}, {120, 200, 254}, {254, 120, 200}}
local pictures = {}
for p, c in ipairs(PALETTES) do
  pictures[p] = {}
  for age = 0, AGES - 1 do pictures[p][age] = dot(age < 2 and 4 or 3, fade(c[1], c[2], c[3], age)) end
end
local snowflake = {}
for age = 0, AGES - 1 do snowflake[age] = dot(3, fade(240, 244, 254, age // 2)) end

local mode, emitterX, emitterY = 1, W // 2, H - 40
local particles = {}
local made, closed, bursts = 0, 0, 0

-- A particle starts again as the mode has it: from the fountain, falling from above the top, or (fireworks)
-- waiting out of sight for the next burst. `anywhere`: snow starts all over the screen.
local function launch(p, anywhere)
  p.palette = p.palette or random(3) + 1
  p.age, p.waiting, p.parked = random(LIFE // 4), false, false  -- not all in step
  if MODES[mode] == "snow" then
    p.x, p.y = random(W) * SUB, (anywhere and random(H) or -random(H // 2)) * SUB
    p.vx, p.vy = random(9) - 4, 8 + random(12)
  elseif MODES[mode] == "fireworks" then
    p.x, p.y, p.vx, p.vy, p.waiting = 0, -16 * SUB, 0, 0, true
  else
    p.x, p.y = emitterX * SUB, emitterY * SUB
    p.vx, p.vy = random(41) - 20, -(90 + random(60))
    if anywhere then  -- as if it had left the fountain a while ago
      local t = random(LIFE // 2)
      p.x, p.y, p.vy, p.age = p.x + p.vx * t, p.y + p.vy * t + GRAVITY * t * (t + 1) // 2, p.vy + GRAVITY * t, t
    end
  end
end

-- Throws n particles out from (x, y), those waiting first.
local function burst(x, y, n)
  bursts = bursts + 1
  local chosen = {}
  for i = 1, #particles do
    if #chosen < n and particles[i].waiting then chosen[#chosen + 1] = particles[i] end
  end
  while #chosen < math.min(n, #particles) do chosen[#chosen + 1] = particles[random(#particles) + 1] end
  for _, p in ipairs(chosen) do
    local speed = 16 + random(64)
    local angle = random(628) / 100
    p.x, p.y, p.age, p.waiting, p.parked = x * SUB, y * SUB, random(LIFE // 8), false, false
    p.vx, p.vy = math.floor(math.cos(angle) * speed), math.floor(math.sin(angle) * speed)
  end
end

local function add(n)
  for _ = 1, n do
    local p = {}
    launch(p, true)
    p.sprite = surface:NewSprite(pictures[p.palette][0], p.x // SUB, p.y // SUB)
    p.sprite.Priority = 0  -- NewSprite puts a sprite over all the others, the label too
    particles[#particles + 1] = p
    made = made + 1
  end
end

local function remove(n)
  for _ = 1, math.min(n, #particles) do
    table.remove(particles).sprite:Close()
    closed = closed + 1
  end
end

local function move(p)
  if p.waiting then
    if not p.parked then p.sprite.X, p.sprite.Y, p.parked = -16, -16, true end
    return
  end
  p.age = p.age + 1
  if MODES[mode] ~= "snow" then p.vy = p.vy + GRAVITY end
  p.x, p.y = p.x + p.vx, p.y + p.vy
  if p.age >= LIFE or p.y // SUB > H or p.x // SUB < -8 or p.x // SUB > W + 8 then launch(p) end
  local age = math.min(p.age * AGES // LIFE, AGES - 1)
  local picture = MODES[mode] == "snow" and snowflake[age] or pictures[p.palette][age]
  if p.shown ~= picture then
    p.sprite.Image = picture
    p.shown = picture
  end
  p.sprite.X, p.sprite.Y = p.x // SUB, p.y // SUB
end

-- The label: the count and the mode, and in the live window the frames per second.
local label = surface:NewSprite(Picture(1, 1), 8, 8)
local shownLabel
local function showLabel(fps)
  local text = string.format("%d particles, %s%s", #particles, MODES[mode], fps and string.format(", %d frames a second", fps) or "")
  if text == shownLabel then return end
  shownLabel = text
  local w, h = host.window:textSize(text)
  local p = Picture(w + 10, h + 6)
  p:fill(0x202030)
  p:text(5, 3, text, 0xE0E0F0)
  label.Image = p
end

label.Priority = 1
add(count)

local script = host.keyScript{
  {40, "Space", true}, {41, "Space", false},
  {60, "PageUp", true}, {61, "PageUp", false}, {80, "PageUp", true}, {81, "PageUp", false},
  {100, "Left", true}, {160, "Left", false},
  {180, "2", true}, {181, "2", false},
  {300, "PageUp", true}, {301, "PageUp", false}, {302, "PageUp", true}, {303, "PageUp", false},
  {320, "Space", true}, {321, "Space", false},
  {400, "3", true}, {401, "3", false},
  {450, "PageDown", true}, {451, "PageDown", false},
  {500, "1", true}, {501, "1", false}, {520, "Right", true}, {580, "Right", false},
}
local limit = frames or (live and math.huge or 600)
local frame, held, started, fpsFrames = 0, {}, host.time(), 0

-- True in the frame a key goes down: a held key acts once.
local function pressed(s, key)
  local down = s:KeyTest(keys[key])
  local was = held[key]
  held[key] = down
  return down and not was
end

surface.NextFrame = function(s)
  frame = frame + 1
  if frame >= limit or s:KeyTest(keys.Escape) then
    s:Stop()
    return
  end
  if not live then script(frame) end
  if s:KeyTest(keys.Left) then emitterX = math.max(0, emitterX - 5) end
  if s:KeyTest(keys.Right) then emitterX = math.min(W, emitterX + 5) end
  if s:KeyTest(keys.Up) then emitterY = math.max(0, emitterY - 5) end
  if s:KeyTest(keys.Down) then emitterY = math.min(H, emitterY + 5) end
  for m = 1, #MODES do
    if pressed(s, tostring(m)) and m ~= mode then
      mode = m
      for _, p in ipairs(particles) do launch(p, true) end
    end
  end
  if pressed(s, "Space") then burst(emitterX, math.max(0, emitterY - 150), 500) end
  if MODES[mode] == "fireworks" and frame % 40 == 0 then burst(80 + random(W - 160), 60 + random(H // 2), 600) end
  if pressed(s, "PageUp") and #particles < MOST then add(STEP) end
  if pressed(s, "PageDown") and #particles > FEWEST then remove(STEP) end
  for i = 1, #particles do move(particles[i]) end
  local fps
  if live then
    fpsFrames = fpsFrames + 1
    local now = host.time()
    if now - started >= 1 then
      fps, started, fpsFrames = math.floor(fpsFrames / (now - started) + 0.5), now, 0
    end
  end
  if fps or not live then showLabel(fps) end
end

surface:Run()
if host.isClosed(surface) then
  print(string.format("%d frames; the window was closed", frame))
  return
end
if out then host.window:save(out) end
print(string.format("%d frames: %d particles (%d made, %d closed), %s, %d bursts", frame, #particles, made, closed, MODES[mode], bursts))
