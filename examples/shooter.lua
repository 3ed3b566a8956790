-- A vertical shooter: waves of foes come down over a scrolling star field, the ship shoots them, and a
-- score in text counts what it destroyed. Bullets, foes and explosions are sprites made and closed all
-- the time; the ship and its bullets are one collision group and the foes another.
-- scripts/play examples/shooter.lua [--frames N] [--out FILE.png]
-- Keys: the arrows move the ship, Space shoots, Escape ends. Without a live window a key script plays, as
-- fast as it goes, for 1200 frames unless told otherwise; each foe destroyed is a line of debugger output.

local frames, out = nil, nil
for i = 1, #arg, 2 do
  if arg[i] == "--frames" and tonumber(arg[i + 1]) then frames = math.tointeger(tonumber(arg[i + 1]))
  elseif arg[i] == "--out" and arg[i + 1] then out = arg[i + 1]
  else error("usage: shooter.lua [--frames N] [--out FILE.png]", 0) end
end

local W, H, TILE = 480, 640, 64
local CLIMB = 2                        -- pixels a frame that the view climbs over the star field
local SHIP_SPEED, BULLET_SPEED, RELOAD = 5, 14, 6
local LIVES, SAFE_FRAMES = 3, 90       -- after a hit the ship blinks, and nothing hits it, for a while
local SHIP_GROUP, FOE_GROUP = 1, 2     -- a positive group never collides with itself
local FOE_PRIORITY, BULLET_PRIORITY, BOOM_PRIORITY, SHIP_PRIORITY, TEXT_PRIORITY = 10, 20, 30, 40, 50
local CLEAR = 0xFFFFFF                 -- white: transparent in a sprite

host.openWindow(W, H, "Shooter")
local live = host.live()

-- xorshift32: the same game for the same keys.
local seed = 0x2545F491
local function random(n)
  seed = seed ~ (seed << 13) & 0xFFFFFFFF
  seed = seed ~ (seed >> 17)
  seed = seed ~ (seed << 5) & 0xFFFFFFFF
  return seed % n
end

-- The star field: a few stars a tile, the same whenever the tile comes into view again.
local function hash(a, b)
  local h = (a * 73856093 ~ b * 19349663) & 0xFFFFFFFF
  h = (h ~ (h >> 13)) * 0x5BD1E995 & 0xFFFFFFFF
  return h ~ (h >> 15)
end
local function paintStars(g, column, row)
  g:fill(0x05060F)
  local h = hash(column, row)
  for star = 0, 3 do
    local bits = hash(h, star)
    local x, y, bright = bits % TILE, (bits >> 6) % TILE, (bits >> 12) % 3
    local colour = ({0x505870, 0x9098B0, 0xE8ECF8})[bright + 1]
    g:fillRect(x, y, bright == 2 and 2 or 1, bright == 2 and 2 or 1, colour)
  end
end

local collide  -- the Collision handler, below: a surface watches for collisions only if it opens with one
local surface = SpriteSurface{SurfaceWidth = W, SurfaceHeight = H, Depth = 32, ClickToStop = false,
                              FrameSpeed = live and 1 or 0, PaintTile = function(_, g, c, r) paintStars(g, c, r) end,
                              Collision = function(_, a, b) collide(a, b) end}

-- The pictures: the ship from its PNG file beside this script, the rest drawn here.
local folder = arg[0]:match("^(.*[/\\])") or ""
local shipPicture = Picture.load(folder .. "ship.png")
local function picture(w, h, colourAt)
  local p = Picture(w, h)
  p:fill(colourAt)
  return p
end
local bulletPicture = picture(4, 12, function(x, y) return (y < 3 and 0xFFF8C0) or (x > 0 and x < 3 and 0xFFD040) or CLEAR end)
local FOES = {
  {name = "dart", points = 10, hits = 1, speed = 3, sway = 0, picture = picture(24, 24, function(x, y)
    local d = math.abs(2 * x - 23)
    if d > 24 - y then return CLEAR end
    return d < 6 and 0xFFE0A0 or 0xE04830
  end)},
  {name = "saucer", points = 20, hits = 1, speed = 2, sway = 60, picture = picture(32, 20, function(x, y)
    local dx, dy = 2 * x - 31, 2 * y - 19
    if dx * dx / 1024 + dy * dy / 400 > 1 then return CLEAR end
    if dy < -4 then return 0x90E8F0 end
    return (x // 4) % 2 == 0 and 0x40A060 or 0x308050
  end)},
  {name = "hulk", points = 50, hits = 3, speed = 1, sway = 20, picture = picture(40, 32, function(x, y)
    if (x < 4 or x > 35) and y > 20 then return CLEAR end
    if y < 4 and (x < 12 or x > 27) then return CLEAR end
    return ((x + y) // 6) % 2 == 0 and 0x8060A0 or 0x6A4A88
  end)},
}
-- A foe that is hit but lives on shows this for a few frames.
for _, kind in ipairs(FOES) do
  local w, h = kind.picture.Width, kind.picture.Height
  local pixels = kind.picture:pixels()
  kind.flash = picture(w, h, function(x, y) return pixels[y * w + x + 1] == CLEAR and CLEAR or 0xFEFEFE end)
end
local BOOM = {}
for k = 1, 4 do
  local r = 6 + 5 * k
  BOOM[k] = picture(2 * r, 2 * r, function(x, y)
    local dx, dy = x - r + 0.5, y - r + 0.5
    local d = math.sqrt(dx * dx + dy * dy)
    if d > r or (k > 2 and d < r - 3 * k + 2) then return CLEAR end
    return ({0xFFF0B0, 0xFFC040, 0xF07020, 0x903010})[k]
  end)
end

-- Everything that moves is an actor: a sprite and where it is on the screen. The view climbs, so each
-- actor is put back at its screen place every frame, after the frame's scroll.
local actors, bySprite = {}, {}
local function spawn(kind, image, x, y, priority, group)
  local a = {kind = kind, x = x, y = y, age = 0}
  a.sprite = surface:NewSprite(image, 0, 0)
  a.sprite.Priority = priority  -- NewSprite puts a new sprite over all others, the score too
  a.sprite.Group = group
  a.sprite.ScreenX, a.sprite.ScreenY = x, y
  actors[#actors + 1] = a
  bySprite[a.sprite] = a
  return a
end
local function retire(a)
  if a.gone then return end
  a.gone = true
  bySprite[a.sprite] = nil
  a.sprite:Close()
end

local stats = {fired = 0, destroyed = 0, escaped = 0, hits = 0, score = 0, waves = 0, foes = 0}
local ship = spawn("ship", shipPicture, W // 2 - 16, H - 64, SHIP_PRIORITY, SHIP_GROUP)
local lives, safeUntil, reloadAt = LIVES, 0, 0
local frame = 0

local function explode(x, y)
  local boom = spawn("boom", BOOM[1], x - 11, y - 11, BOOM_PRIORITY, 0)
  boom.cx, boom.cy = x, y
end

-- Collision comes for each pair whose pixels meet, in every frame they do; a pair with one already gone
-- this frame is left alone.
function collide(s1, s2)
  local a, b = bySprite[s1], bySprite[s2]
  if not a or not b or a.gone or b.gone then return end
  if a.kind == "foe" then a, b = b, a end
  local foe = b
  if a.kind == "bullet" then
    retire(a)
    foe.hits = foe.hits - 1
    if foe.hits > 0 then
      foe.sprite.Image, foe.flashUntil = foe.type.flash, frame + 4
      return
    end
    stats.destroyed = stats.destroyed + 1
    stats.score = stats.score + foe.type.points
    DrelboString(string.format("frame %d: a %s destroyed, %d points", frame, foe.type.name, foe.type.points))
  elseif a.kind == "ship" and frame >= safeUntil and lives > 0 then
    lives = lives - 1
    stats.hits = stats.hits + 1
    safeUntil = frame + SAFE_FRAMES
  else
    return
  end
  local w, h = foe.type.picture.Width, foe.type.picture.Height
  explode(foe.x + w // 2, foe.y + h // 2)
  retire(foe)
end

-- Waves: a row of foes, more of them and faster as they come, the kinds taking turns along the row; the
-- next wave comes when this one is gone, and not before WAVE_GAP frames after it.
local WAVE_GAP = 150
local nextWave = 60
local function startWave()
  stats.waves = stats.waves + 1
  local n = math.min(3 + stats.waves, 9)
  for i = 1, n do
    local kind = FOES[(i + stats.waves) % #FOES + 1]
    local w, h = kind.picture.Width, kind.picture.Height
    local x = (W - w) * i // (n + 1)
    local foe = spawn("foe", kind.picture, x, -h - 40 * (i % 3), FOE_PRIORITY, FOE_GROUP)
    foe.type, foe.hits, foe.baseX, foe.phase = kind, kind.hits, x, random(628) / 100
    foe.speed = kind.speed + stats.waves // 3
    stats.foes = stats.foes + 1
  end
end

-- The score: a sprite whose picture holds its text, made again when the text changes.
local score = spawn("text", Picture(1, 1), 8, 8, TEXT_PRIORITY, 0)
local banner = nil
local function textPicture(text, size, colour, backing)
  local w, h = host.window:textSize(text, size)
  local p = Picture(w + 12, h + 8)
  p:fill(backing)
  p:text(6, 4, text, colour, size)
  return p
end
local shownText
local function showScore()
  local text = string.format("SCORE %05d   WAVE %d   LIVES %d", stats.score, stats.waves, lives)
  if text == shownText then return end
  shownText = text
  score.sprite.Image = textPicture(text, 18, 0xF0E8A0, 0x181830)
end

local function move(a)
  a.age = a.age + 1
  if a.kind == "bullet" then
    a.y = a.y - BULLET_SPEED
    if a.y < -12 then retire(a) end
  elseif a.kind == "foe" then
    a.y = a.y + a.speed
    if a.type.sway > 0 then a.x = a.baseX + math.floor(a.type.sway * math.sin(a.phase + a.age / 30)) end
    a.x = math.max(0, math.min(W - a.type.picture.Width, a.x))
    if a.flashUntil and frame >= a.flashUntil then a.sprite.Image, a.flashUntil = a.type.picture, nil end
    if a.y > H then
      stats.escaped = stats.escaped + 1
      retire(a)
    end
  elseif a.kind == "boom" then
    local k = a.age // 4 + 1
    if k > #BOOM then
      retire(a)
    elseif a.age % 4 == 0 then
      local r = 6 + 5 * k
      a.sprite.Image, a.x, a.y = BOOM[k], a.cx - r, a.cy - r
    end
  elseif a.kind == "ship" then
    -- Blinking while safe: a picture, then none.
    local blink = frame < safeUntil and (frame // 6) % 2 == 1
    if blink ~= a.blinking then
      a.blinking = blink
      a.sprite.Image = not blink and shipPicture or nil
    end
  end
end

-- Without a live window: Space held from frame 10 to 1100 and the ship sweeping from side to side.
local steps = {{10, "Space", true}, {1100, "Space", false}}
for sweep = 0, 11 do
  local key = sweep % 2 == 0 and "Right" or "Left"
  steps[#steps + 1] = {20 + 90 * sweep, key, true}
  steps[#steps + 1] = {20 + 90 * sweep + 89, key, false}
end
local script = host.keyScript(steps)
local limit = frames or (live and math.huge or 1200)

surface.NextFrame = function(s)
  frame = frame + 1
  if frame >= limit or s:KeyTest(keys.Escape) then
    s:Stop()
    return
  end
  if not live then script(frame) end
  -- The ship, while there is one.
  if lives > 0 then
    local dx = (s:KeyTest(keys.Right) and 1 or 0) - (s:KeyTest(keys.Left) and 1 or 0)
    local dy = (s:KeyTest(keys.Down) and 1 or 0) - (s:KeyTest(keys.Up) and 1 or 0)
    ship.x = math.max(0, math.min(W - 32, ship.x + dx * SHIP_SPEED))
    ship.y = math.max(H // 2, math.min(H - 40, ship.y + dy * SHIP_SPEED))
    if s:KeyTest(keys.Space) and frame >= reloadAt then
      spawn("bullet", bulletPicture, ship.x + 14, ship.y - 8, BULLET_PRIORITY, SHIP_GROUP)
      stats.fired = stats.fired + 1
      reloadAt = frame + RELOAD
    end
  elseif not ship.gone then
    retire(ship)
    banner = spawn("text", textPicture("GAME OVER", 40, 0xF04030, 0x181830), 0, 0, TEXT_PRIORITY, 0)
    banner.x, banner.y = (W - banner.sprite.Image.Width) // 2, H // 2 - 40
  end
  -- Everyone moves; those gone leave the list.
  local foesLeft = 0
  for i = #actors, 1, -1 do
    local a = actors[i]
    if not a.gone then move(a) end
    if a.gone then
      table.remove(actors, i)
    elseif a.kind == "foe" then
      foesLeft = foesLeft + 1
    end
  end
  if foesLeft == 0 and frame >= nextWave then
    startWave()
    nextWave = frame + WAVE_GAP
  end
  showScore()
  -- The view climbs: the stars come down; every actor is put back where it is on the screen.
  s:Scroll(0, -CLIMB)
  for _, a in ipairs(actors) do a.sprite.ScreenX, a.sprite.ScreenY = a.x, a.y end
end

surface:Run()
if host.isClosed(surface) then
  print(string.format("%d frames; the window was closed", frame))
  return
end
if out then host.window:save(out) end
local coming = 0
for _, a in ipairs(actors) do
  if a.kind == "foe" then coming = coming + 1 end
end
print(string.format("%d frames, %d waves: %d foes, %d destroyed, %d escaped, %d still coming; %d bullets fired; "
                    .. "%d hits taken, %d lives left; score %d", frame, stats.waves, stats.foes, stats.destroyed,
                    stats.escaped, coming, stats.fired, stats.hits, lives, stats.score))
