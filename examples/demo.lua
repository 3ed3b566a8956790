-- The demo's game in Lua: a player steered by keys, drones that bounce, gems to take, clouds above, a view that follows.
-- scripts/play examples/demo.lua [--frames N] [--frame-speed N] [--out FOLDER] [--keys FILE]
-- (--keys: a key script, such as tarnwick_play --record writes, played instead of the scripted player's)
-- It plays the C++ demo's game to the pixel: every number is an integer, divided as C++ divides.

local options = {frames = 480, frameSpeed = 1, out = "tarnwick-demo-lua"}
do
  local i = 1
  while i <= #arg do
    local a, v = arg[i], arg[i + 1]
    if a == "--frames" and tonumber(v) then options.frames = math.tointeger(tonumber(v))
    elseif a == "--frame-speed" and tonumber(v) then options.frameSpeed = math.tointeger(tonumber(v))
    elseif a == "--out" and v then options.out = v
    elseif a == "--keys" and v then options.keys = v
    else error("usage: demo.lua [--frames N] [--frame-speed N] [--out FOLDER] [--keys FILE]; not " .. a, 0) end
    i = i + 2
  end
end

local VIEW_W, VIEW_H, TILE, CELL = 640, 480, 64, 128
local COLUMNS, ROWS = 32, 24
local WORLD_W, WORLD_H = COLUMNS * TILE, ROWS * TILE
local SUB = 8 -- positions and speeds in eighths of a pixel
local KEY_LEFT, KEY_RIGHT, KEY_DOWN, KEY_UP = 123, 124, 125, 126
local DRONES, GEMS, CLOUDS = 30, 8, 5
local PLAYER_GROUP, GEM_GROUP, DRONE_GROUP = 1, 2, -1
local GEM_PRIORITY, DRONE_PRIORITY, PLAYER_PRIORITY, CLOUD_PRIORITY = 10, 20, 50, 90
local PLAYER_SPEED = 5 * SUB
local RETIRE_EVERY, FLASH_FRAMES, HIT_FRAMES = 45, 8, 20
local BOX_LEFT, BOX_RIGHT, BOX_TOP, BOX_BOTTOM, SHORE = 200, 440, 150, 330, 32
local START_X, START_Y = 300, 260
local GEMS_ON_THE_PATH = {{450, 260}, {650, 260}, {700, 410}, {700, 610}, {600, 660}, {400, 660}, {350, 560}, {500, 360}}
local SNAPSHOT_EVERY = 30
local CLEAR = 0xFFFFFF -- white: a sprite picture's transparent colour
local M32 = 0xFFFFFFFF

-- The scripted player, as the C++ demo's: at the NextFrame of the frame the key goes down or up.
local keys = options.keys and host.keyScript(options.keys) or host.keyScript{
  {20, "Right", true}, {100, "Right", false}, {130, "Down", true}, {210, "Down", false},
  {230, "Left", true}, {300, "Left", false}, {340, "Up", true}, {370, "Right", true},
  {420, "Up", false}, {460, "Right", false},
}

-- C++'s integer division, which rounds towards zero.
local function div(a, b)
  local q = a // b
  if q < 0 and q * b ~= a then q = q + 1 end
  return q
end
local function clamp(v, low, high) return math.max(low, math.min(high, v)) end

-- The finaliser of MurmurHash3 over both values, in 32 bits.
local function hash(a, b)
  local h = (a * 0x9E3779B1 + b * 0x85EBCA77 + 0x165667B1) & M32
  h = h ~ (h >> 16)
  h = (h * 0x85EBCA6B) & M32
  h = h ~ (h >> 13)
  h = (h * 0xC2B2AE35) & M32
  return h ~ (h >> 16)
end

-- xorshift32.
local random = {state = 0x2545F491}
function random.next()
  local s = random.state
  s = (s ~ (s << 13)) & M32
  s = s ~ (s >> 17)
  s = (s ~ (s << 5)) & M32
  random.state = s
  return s
end
function random.range(low, high) return low + random.next() % (high - low + 1) end
function random.speed(least, most)
  local v = random.range(least, most)
  return random.next() % 2 == 1 and v or -v
end

-- Colours.
local function channel(c, shift) return (c >> shift) & 255 end
local function rgb(r, g, b) return clamp(r, 0, 255) << 16 | clamp(g, 0, 255) << 8 | clamp(b, 0, 255) end
local function mix(a, b, amount)
  local function one(shift) return channel(a, shift) + div((channel(b, shift) - channel(a, shift)) * amount, 256) end
  return rgb(one(16), one(8), one(0))
end
local function shade(c, percent)
  return rgb(channel(c, 16) * percent // 100, channel(c, 8) * percent // 100, channel(c, 0) * percent // 100)
end

-- The 3 x 5 glyphs of 0-9, '-' and ','.
local GLYPHS = {
  ["0"] = "111101101101111", ["1"] = "010110010010111", ["2"] = "111001111100111", ["3"] = "111001111001111",
  ["4"] = "101101111001001", ["5"] = "111100111001111", ["6"] = "111100111101111", ["7"] = "111001010010010",
  ["8"] = "111101111101111", ["9"] = "111101111001111", ["-"] = "000000111000000", [","] = "000000000010100",
}
local function drawText(pixels, width, x, y, text, scale, colour)
  local height = #pixels // width
  for i = 0, #text - 1 do
    local bits = GLYPHS[text:sub(i + 1, i + 1)] or "000000000000000"
    for gy = 0, 4 do
      for gx = 0, 2 do
        if bits:byte(gy * 3 + gx + 1) == 49 then
          for sy = 0, scale - 1 do
            for sx = 0, scale - 1 do
              local px, py = x + (i * 4 + gx) * scale + sx, y + gy * scale + sy
              if px >= 0 and py >= 0 and px < width and py < height then pixels[py * width + px + 1] = colour end
            end
          end
        end
      end
    end
  end
end

-- The pictures.
local function picture(width, height, colourAt)
  local p = Picture(width, height)
  p:fill(colourAt)
  return p
end
local function distance2(x, y, size)
  local dx, dy = 2 * x + 1 - size, 2 * y + 1 - size
  return dx * dx + dy * dy
end
local function disc(size, body, rim, light)
  return picture(size, size, function(x, y)
    local d, r = distance2(x, y, size), size - 1
    if d > r * r then return CLEAR end
    if d > (r - 4) * (r - 4) then return rim end
    local lx, ly = 2 * x + 1 - size + size // 3, 2 * y + 1 - size + size // 3
    return lx * lx + ly * ly < size * size // 9 and light or body
  end)
end
local function diamond(size, body, core, edge)
  return picture(size, size, function(x, y)
    local d = math.abs(2 * x + 1 - size) + math.abs(2 * y + 1 - size)
    if d > size then return CLEAR end
    if d > size - 3 then return edge end
    return d < size // 2 and core or body
  end)
end

local art = {}
art.backdrop = picture(128, 128, function(x, y)
  local n = hash(x, y)
  local grain = n % 25 - 12
  if (n >> 8) % 23 == 0 then return rgb(40, 86, 34) end
  return rgb(70 + grain, 128 + grain, 56 + div(grain, 2))
end)
art.player = disc(28, 0xF08020, 0x7A3010, 0xFFF0C0)
art.playerHit = disc(28, 0xFF3838, 0xFFE040, 0xFFFFF0)
art.drones = {diamond(24, 0x30C0E0, 0x106080, 0x082838), diamond(24, 0xD040C0, 0x701860, 0x380830),
              diamond(24, 0x90E040, 0x407010, 0x203808)}
art.flash = picture(24, 24, function(x, y)
  local dx, dy = 2 * x - 23, 2 * y - 23
  local d = dx * dx + dy * dy
  if d < 90 then return 0xFF9020 end
  local ray = math.abs(dx) < 4 or math.abs(dy) < 4 or math.abs(math.abs(dx) - math.abs(dy)) < 5
  return ray and d < 23 * 23 and 0xFFE040 or CLEAR
end)
art.gem = diamond(16, 0xF0C020, 0xFFF0A0, 0x906008)
art.cloud = picture(72, 40, function(x, y)
  local function puff(cx, cy, rx, ry)
    local dx, dy = (x - cx) * ry, (y - cy) * rx
    return dx * dx + dy * dy <= rx * rx * ry * ry
  end
  if not puff(20, 24, 18, 14) and not puff(40, 18, 22, 17) and not puff(56, 25, 15, 12) then return CLEAR end
  return y > 26 and 0xC8D2DE or 0xEEF2F6
end)

-- One tile over the backdrop already in it: terrain inside the world, water outside, its edges and label.
local function paintTile(g, column, row)
  local px = g:pixels()
  local function get(x, y) return px[y * TILE + x + 1] end
  local function set(x, y, c) px[y * TILE + x + 1] = c end
  local h = hash((column + 1000) & M32, (row + 7000) & M32)
  local inside = column >= 0 and row >= 0 and column < COLUMNS and row < ROWS
  if not inside then
    for y = 0, TILE - 1 do
      for x = 0, TILE - 1 do
        local wx, wy = column * TILE + x, row * TILE + y
        local crest = ((wx + 2 * wy) & 31) < 3 and ((div(wx, 16) + div(wy, 8)) & 3) ~= 0
        set(x, y, crest and 0x5A8CC8 or mix(0x1C3C78, 0x28508C, (y * 4) & 255))
      end
    end
  elseif h % 7 == 0 then
    for y = 0, TILE - 1 do
      for x = 0, TILE - 1 do set(x, y, mix(get(x, y), 0xD8C890, 200)) end
    end
  elseif h % 7 == 1 then
    for k = 0, 2 do
      local r = hash(h, k)
      local cx, cy, radius = 12 + r % 40, 12 + (r >> 8) % 40, 5 + (r >> 16) % 6
      for y = cy - radius - 2, cy + radius + 2 do
        for x = cx - radius, cx + radius + 2 do
          if x >= 0 and y >= 0 and x < TILE and y < TILE then
            local d = (x - cx) * (x - cx) + (y - cy) * (y - cy)
            local s = (x - cx - 2) * (x - cx - 2) + (y - cy - 2) * (y - cy - 2)
            if d <= radius * radius then set(x, y, y < cy and 0xA8A8A0 or 0x888880)
            elseif s <= radius * radius then set(x, y, shade(get(x, y), 60)) end
          end
        end
      end
    end
  elseif h % 7 == 2 then
    local colours = {0xF0E040, 0xF07090, 0xE8E8F0}
    for k = 0, 13 do
      local r = hash((h + 17) & M32, k)
      local x, y = 2 + r % 60, 2 + (r >> 8) % 60
      local c = colours[(r >> 16) % 3 + 1]
      set(x, y, c); set(x + 1, y, c); set(x, y + 1, c); set(x + 1, y + 1, c)
    end
  end
  for i = 0, TILE - 1 do
    set(i, 0, shade(get(i, 0), 70))
    set(0, i, shade(get(0, i), 70))
  end
  local label = column .. "," .. row
  drawText(px, TILE, 4, 4, label, 1, 0x102010)
  drawText(px, TILE, 3, 3, label, 1, inside and 0xF8F8E8 or 0xC8DCF8)
  g:setPixels(px)
end

-- Snapshots: each a PNG of the window, and a quarter-size thumbnail for the contact sheet.
local SCALE, SHEET_COLUMNS, GAP, LABEL, SHEET = 4, 4, 6, 14, 0x202428
local snapshots = {}
host.makeFolder(options.out)
local function snapshot(frame)
  host.window:save(string.format("%s/frame-%04d.png", options.out, frame))
  local from, thumb = host.window:pixels(), {}
  local tw, th = VIEW_W // SCALE, VIEW_H // SCALE
  for ty = 0, th - 1 do
    for tx = 0, tw - 1 do
      local r, g, b = 0, 0, 0
      for y = 0, SCALE - 1 do
        local base = (ty * SCALE + y) * VIEW_W + tx * SCALE + 1
        for x = 0, SCALE - 1 do
          local p = from[base + x]
          r, g, b = r + ((p >> 16) & 255), g + ((p >> 8) & 255), b + (p & 255)
        end
      end
      local n = SCALE * SCALE
      thumb[ty * tw + tx + 1] = (r // n) << 16 | (g // n) << 8 | (b // n)
    end
  end
  snapshots[#snapshots + 1] = {frame = frame, thumb = thumb}
end
local function writeSheet()
  if #snapshots == 0 then return nil end
  local tw, th = VIEW_W // SCALE, VIEW_H // SCALE
  local columns = math.min(SHEET_COLUMNS, #snapshots)
  local rows = (#snapshots + SHEET_COLUMNS - 1) // SHEET_COLUMNS
  local cellW, cellH = tw + GAP, th + LABEL + GAP
  local width, height = GAP + columns * cellW, GAP + rows * cellH
  local sheet = {}
  for i = 1, width * height do sheet[i] = SHEET end
  for i, s in ipairs(snapshots) do
    local left, top = GAP + (i - 1) % SHEET_COLUMNS * cellW, GAP + (i - 1) // SHEET_COLUMNS * cellH
    for y = 0, th - 1 do
      for x = 0, tw - 1 do sheet[(top + y) * width + left + x + 1] = s.thumb[y * tw + x + 1] end
    end
    drawText(sheet, width, left, top + th + 3, tostring(s.frame), 2, 0xC8CCD0)
  end
  local p = Picture(width, height)
  p:setPixels(sheet)
  local path = options.out .. "/contact-sheet.png"
  p:save(path)
  return path
end

-- The game.
local PLAYER, DRONE, GEM, CLOUD = 0, 1, 2, 3 -- also the order in which a colliding pair is put
local result = {frames = 0, collisionEvents = 0, contacts = 0, bounces = 0, hits = 0, gemsTaken = 0,
                spritesMade = 0, spritesClosed = 0, windowCopies = 0, scrolledFrames = 0, cellsPresented = 0,
                burstLines = 0}
local actors, bySprite, ids, serials = {}, {}, {[PLAYER] = 0, [DRONE] = 0, [GEM] = 0, [CLOUD] = 0}, 0
local frame, requests, scrolled, gemsDue = 0, 0, false, 0
local touching, touchedBefore, notes = {}, {}, {}
local player
local viewCells = ((VIEW_W + CELL - 1) // CELL) * ((VIEW_H + CELL - 1) // CELL)

host.openWindow(VIEW_W, VIEW_H, "Tarnwick demo in Lua")
local surface = SpriteSurface()
surface.SurfaceWidth = VIEW_W
surface.SurfaceHeight = VIEW_H
surface.Depth = 32
surface.FrameSpeed = options.frameSpeed
surface.ClickToStop = false
surface.Backdrop = art.backdrop
surface.ScrollX = -SHORE
surface.ScrollY = -SHORE

local function centreX(a) return a.x + a.width * SUB // 2 end
local function centreY(a) return a.y + a.height * SUB // 2 end
local function approaching(a, b)
  local dx, dy = centreX(b) - centreX(a), centreY(b) - centreY(a)
  return dx * (b.vx - a.vx) + dy * (b.vy - a.vy) < 0
end

local function spawn(kind, pic, px, py, vx, vy, priority, group)
  ids[kind] = ids[kind] + 1
  serials = serials + 1
  local a = {kind = kind, id = ids[kind], serial = serials, picture = pic, width = pic.Width, height = pic.Height,
             x = px * SUB, y = py * SUB, vx = vx, vy = vy, flash = 0, alive = true}
  a.sprite = surface:NewSprite(pic, px, py)
  if not a.sprite then error("NewSprite made no sprite") end
  a.sprite.Priority = priority + a.id % 3
  a.sprite.Group = group
  bySprite[a.sprite] = a
  actors[#actors + 1] = a
  result.spritesMade = result.spritesMade + 1
  return a
end
local function spawnGem(px, py) spawn(GEM, art.gem, px, py, 0, 0, GEM_PRIORITY, GEM_GROUP) end
local function spawnDrone(px, py)
  local vx = random.speed(6, 24)
  local vy = random.speed(6, 24)
  spawn(DRONE, art.drones[ids[DRONE] % 3 + 1], px, py, vx, vy, DRONE_PRIORITY, DRONE_GROUP)
end
local function close(a)
  a.sprite:Close()
  bySprite[a.sprite] = nil
  a.alive = false
  result.spritesClosed = result.spritesClosed + 1
end
local function countAlive(kind)
  local n = 0
  for _, a in ipairs(actors) do if a.alive and a.kind == kind then n = n + 1 end end
  return n
end
local function show(a, pic, frames)
  if a.flash == 0 then a.sprite.Image = pic end
  a.flash = math.max(a.flash, frames)
end
local function note(text) notes[#notes + 1] = text end
local function name(a)
  if a.kind == PLAYER then return "the player" end
  return ({[DRONE] = "drone ", [GEM] = "gem ", [CLOUD] = "cloud "})[a.kind] .. a.id
end

-- s1 joined the watch later than s2; either may be any kind, so the pair is put in kind order.
surface.Collision = function(_, s1, s2)
  result.collisionEvents = result.collisionEvents + 1
  local a, b = bySprite[s1], bySprite[s2]
  if not a or not b then return end
  if a.kind > b.kind then a, b = b, a end
  local pair = math.min(a.serial, b.serial) << 32 | math.max(a.serial, b.serial)
  touching[pair] = true
  local begun = not touchedBefore[pair]
  if begun then result.contacts = result.contacts + 1 end
  if a.kind == PLAYER and b.kind == GEM then
    result.gemsTaken = result.gemsTaken + 1
    note("the player takes " .. name(b) .. " (" .. result.gemsTaken .. " in all)")
    close(b)
    gemsDue = gemsDue + 1
  elseif a.kind == PLAYER and b.kind == DRONE then
    show(a, art.playerHit, HIT_FRAMES)
    if approaching(a, b) then b.vx, b.vy = -b.vx, -b.vy end
    if begun then
      result.hits = result.hits + 1
      note(name(b) .. " hits the player")
    end
  elseif a.kind == DRONE and b.kind == DRONE and approaching(a, b) then
    a.vx, b.vx = b.vx, a.vx
    a.vy, b.vy = b.vy, a.vy
    show(a, art.flash, FLASH_FRAMES)
    show(b, art.flash, FLASH_FRAMES)
    result.bounces = result.bounces + 1
    note(name(a) .. " and " .. name(b) .. " bounce")
  end
end

surface.PaintTile = function(_, g, column, row) paintTile(g, column, row) end

-- One line a frame whose collision pass had news, through Quorlin to the debugger output.
local function writeBurst()
  if #notes == 0 then return end
  local shown = {}
  for i = 1, math.min(3, #notes) do shown[i] = notes[i] end
  local line = "frame " .. frame .. ": " .. table.concat(shown, "; ")
  if #notes > 3 then line = line .. "; and " .. (#notes - 3) .. " more" end
  notes = {}
  DrelboString(line)
  result.burstLines = result.burstLines + 1
end

local function key(code) return surface:KeyTest(code) and 1 or 0 end

local function move()
  for _, a in ipairs(actors) do
    if a.alive then
      a.x, a.y = a.x + a.vx, a.y + a.vy
      local maxX, maxY = (WORLD_W - a.width) * SUB, (WORLD_H - a.height) * SUB
      if a.kind == PLAYER then
        a.x, a.y = clamp(a.x, 0, maxX), clamp(a.y, 0, maxY)
      elseif a.kind == DRONE then
        if a.x < 0 or a.x > maxX then a.vx, a.x = -a.vx, clamp(a.x, 0, maxX) end
        if a.y < 0 or a.y > maxY then a.vy, a.y = -a.vy, clamp(a.y, 0, maxY) end
      elseif a.kind == CLOUD and a.x > (WORLD_W + SHORE) * SUB then
        a.x = -a.width * SUB
      end
      if a.flash > 0 then
        a.flash = a.flash - 1
        if a.flash == 0 then a.sprite.Image = a.picture end
      end
      a.sprite.X = div(a.x, SUB)
      a.sprite.Y = div(a.y, SUB)
    end
  end
end

-- Taken gems come back elsewhere, away from the player; now and then the oldest drone leaves and a new one comes in.
local function replenish()
  while gemsDue > 0 do
    local px, py
    repeat
      px = random.range(0, WORLD_W - 16)
      py = random.range(0, WORLD_H - 16)
    until not (math.abs(px - div(player.x, SUB)) < 300 and math.abs(py - div(player.y, SUB)) < 300)
    spawnGem(px, py)
    gemsDue = gemsDue - 1
  end
  if frame % RETIRE_EVERY ~= 0 then return end
  for _, a in ipairs(actors) do
    if a.alive and a.kind == DRONE then close(a) break end
  end
  local side = random.next() % 2 == 1
  if side then spawnDrone(0, random.range(0, WORLD_H - 24)) else spawnDrone(random.range(0, WORLD_W - 24), 0) end
  local kept = {}
  for _, a in ipairs(actors) do if a.alive then kept[#kept + 1] = a end end
  actors = kept
end

local function follow()
  local viewX, viewY = surface.ScrollX, surface.ScrollY
  local cx, cy = div(centreX(player), SUB), div(centreY(player), SUB)
  local toX, toY = viewX, viewY
  if cx < viewX + BOX_LEFT then toX = cx - BOX_LEFT end
  if cx > viewX + BOX_RIGHT then toX = cx - BOX_RIGHT end
  if cy < viewY + BOX_TOP then toY = cy - BOX_TOP end
  if cy > viewY + BOX_BOTTOM then toY = cy - BOX_BOTTOM end
  toX = clamp(toX, -SHORE, WORLD_W - VIEW_W + SHORE)
  toY = clamp(toY, -SHORE, WORLD_H - VIEW_H + SHORE)
  if toX == viewX and toY == viewY then return end
  surface:Scroll(toX - viewX, toY - viewY)
  scrolled = true
end

surface.NextFrame = function(s)
  frame = frame + 1
  local copies = host.windowCopies() - requests
  requests = requests + copies
  result.windowCopies = result.windowCopies + copies
  local whole = (scrolled or frame == 1) and copies == 1
  result.cellsPresented = result.cellsPresented + (whole and viewCells or copies)
  if scrolled then result.scrolledFrames = result.scrolledFrames + 1 end
  scrolled = false
  touchedBefore, touching = touching, {}
  writeBurst()
  if frame % SNAPSHOT_EVERY == 0 then snapshot(frame) end
  if frame % 60 == 0 then
    print(string.format("frame %d/%d: %d contacts, %d gems taken, %d bounces, %d hits", frame, options.frames,
                        result.contacts, result.gemsTaken, result.bounces, result.hits))
  end
  if frame >= options.frames then
    s:Stop()
    return
  end
  -- The live window's keyboard steers the player; without one the script does.
  if not host.live() then keys(frame) end
  local p = player
  p.vx = (key(KEY_RIGHT) - key(KEY_LEFT)) * PLAYER_SPEED
  p.vy = (key(KEY_DOWN) - key(KEY_UP)) * PLAYER_SPEED
  move()
  replenish()
  follow()
end

-- The world as the C++ demo makes it, its random numbers drawn in the same order.
for _, p in ipairs(GEMS_ON_THE_PATH) do spawnGem(p[1] + 6, p[2] + 6) end
while countAlive(GEM) < GEMS do
  local py = random.range(0, WORLD_H - 16)
  spawnGem(random.range(0, WORLD_W - 16), py)
end
for i = 0, DRONES - 1 do
  local reach = i % 3 == 0 and WORLD_W - 24 or 1150
  local py = random.range(0, math.min(reach, WORLD_H - 24))
  spawnDrone(random.range(0, reach), py)
end
player = spawn(PLAYER, art.player, START_X, START_Y, 0, 0, PLAYER_PRIORITY, PLAYER_GROUP)
for _ = 1, CLOUDS do
  local vx = random.range(2, 5)
  local py = random.range(0, WORLD_H - 40)
  spawn(CLOUD, art.cloud, random.range(0, WORLD_W), py, vx, 0, CLOUD_PRIORITY, 0)
end
requests = host.windowCopies()
local spritesAtStart = #actors
result.spritesMade = 0

local started = host.time()
-- A recorded script's frame 0 holds the keys that were down already when the first frame read them.
if not host.live() then keys(0) end
surface:Run()
local seconds = host.time() - started
local closedByWindow = host.isClosed(surface)
local spritesAtEnd = countAlive(PLAYER) + countAlive(DRONE) + countAlive(GEM) + countAlive(CLOUD)
local sheet = writeSheet()

print(string.format("\n%d frames in %.2f s: %.1f frames per second at FrameSpeed %d%s", frame, seconds,
                    seconds > 0 and frame / seconds or 0, options.frameSpeed, closedByWindow and " (the window was closed)" or ""))
print(string.format("collisions: %d events; %d contacts begun: %d gems taken, %d bounces, %d hits on the player",
                    result.collisionEvents, result.contacts, result.gemsTaken, result.bounces, result.hits))
print(string.format("sprites: %d at the start, %d at the end; %d made and %d closed during the run", spritesAtStart,
                    spritesAtEnd, result.spritesMade, result.spritesClosed))
print(string.format("screen: %.1f of the view's %d cells presented per frame, in %.2f copies to the window per frame",
                    frame > 0 and result.cellsPresented / frame or 0, viewCells, frame > 0 and result.windowCopies / frame or 0))
print(string.format("debugger output: %d lines through DrelboString, one per frame with collision news", result.burstLines))
if sheet then
  print(string.format("snapshots: %d PNG files of the window in %s", #snapshots, options.out))
  print("contact sheet: " .. sheet)
else
  print(string.format("no snapshots (fewer than %d frames)", SNAPSHOT_EVERY))
end
