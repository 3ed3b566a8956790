-- Text in many sizes and colours, in several scripts, over a gradient: written to the PNG arg[1],
-- with the boxes that textSize gives printed, for the same run on another build to compare.
local p = Picture(480, 300)
p:fill(function(x, y) return (x * 255 // 479) << 16 | (y * 255 // 299) << 8 | 0x40 end)
local line = "Score 1234567890 AVATAR Wave jumpy fi"
local y = 2
for _, size in ipairs{1, 5, 7, 9, 12, 16, 23, 31, 48} do
  p:text(3, y, line, 0xFFFFFF - size * 0x030201, size)
  local w, h = p:textSize(line, size)
  print(size, w, h)
  y = y + h
end
local words = "Gr\u{F6}\u{DF}e \u{C5}ngstr\u{F6}m\n\u{263A} \u{2192} \u{2713} \xFF"
p:text(-5, 250, words, 0x102030, 21)
p:text(300, 200, words, 0xFFFF00, 60)
print(p:textSize(words, 21))
p:save(arg[1])
