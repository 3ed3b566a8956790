#!/bin/sh
# The examples end to end without a window, and the program's own errors: a failing handler ends the
# run with the traceback and a non-zero status, and everything is given back each time.
# usage: examples.sh PLAY EXAMPLES README
set -u
play=$1 examples=$2 readme=$3
. "$(dirname "$0")/../support/checks.sh"

# runs NAME EXPECTED_STATUS ARGS...: the output goes to $dir/NAME.log
runs() {
  name=$1 want=$2
  shift 2
  "$play" --no-window "$@" >"$dir/$name.log" 2>&1
  status=$?
  [ $status -eq "$want" ] || { cat "$dir/$name.log"; fail "$name exited with $status, not $want"; }
  if grep -q "still holds\|^error: " "$dir/$name.log"; then cat "$dir/$name.log"; fail "$name left something unbalanced"; fi
}

# The colour of a pixel of a PNG file, as 6 hexadecimal digits.
printf 'print(string.format("%%06X", Picture.load(arg[1]):pixel(tonumber(arg[2]), tonumber(arg[3]))))\n' >"$dir/pixel.lua"
pixel() { "$play" --no-window "$dir/pixel.lua" "$@" 2>&1; }

runs tilemap 0 "$examples/tilemap.lua" --out "$dir/tilemap.png"
grep -q "^240 frames; the view ends at (714, 480), over tile 16,11$" "$dir/tilemap.log" ||
  { cat "$dir/tilemap.log"; fail "the tile map's key script did not steer the view where it goes"; }
[ -s "$dir/tilemap.png" ] || fail "the tile map wrote no picture"

runs collision 0 "$examples/collision.lua" --frames 200
grep -q "^200 frames, 12 balls, [1-9][0-9]* meetings$" "$dir/collision.log" || { cat "$dir/collision.log"; fail "the collision toy's summary"; }
meetings=$(sed -n 's/^200 frames, 12 balls, \([0-9]*\) meetings$/\1/p' "$dir/collision.log")
lines=$(grep -c "^debugger: meeting [0-9]*: balls at" "$dir/collision.log")
[ "$lines" = "$meetings" ] || fail "$lines debugger lines for $meetings meetings"

# The shooter plays its key script. Space is held from frame 10 to 1100: a bullet in frame 11, where the
# ship first sees it, and one every 6 frames after while it is held, 182 in all, as long as the ship lives.
# Each foe destroyed is a debugger line with its points, which add up to the score, and every foe made is
# destroyed, escaped, hit the ship or is still coming. The same keys play the same game again.
runs shooter 0 "$examples/shooter.lua" --out "$dir/shooter.png"
pattern='^1200 frames, \([0-9]*\) waves: \([0-9]*\) foes, \([0-9]*\) destroyed, \([0-9]*\) escaped, \([0-9]*\) still coming; \([0-9]*\) bullets fired; \([0-9]*\) hits taken, \([0-9]*\) lives left; score \([0-9]*\)$'
figures=$(sed -n "s/$pattern/\1 \2 \3 \4 \5 \6 \7 \8 \9/p" "$dir/shooter.log")
if [ -z "$figures" ]; then
  cat "$dir/shooter.log"; fail "the shooter's summary"
else
  set -- $figures
  waves=$1 foes=$2 destroyed=$3 escaped=$4 coming=$5 fired=$6 hits=$7 lives=$8 score=$9
  lines=$(grep -c "^debugger: frame [0-9]*: a [a-z]* destroyed, [0-9]* points$" "$dir/shooter.log")
  points=$(sed -n 's/^debugger: frame [0-9]*: a [a-z]* destroyed, \([0-9]*\) points$/\1/p' "$dir/shooter.log" | awk '{ s += $1 } END { print s + 0 }')
  [ "$fired" = 182 ] || fail "the shooter fired $fired bullets, not 182"
  [ "$lives" -gt 0 ] && [ $((lives + hits)) = 3 ] || fail "the shooter's ship has $lives lives after $hits hits"
  [ "$destroyed" -gt 0 ] && [ "$lines" = "$destroyed" ] || fail "$lines debugger lines for $destroyed foes destroyed"
  [ "$points" = "$score" ] || fail "the foes destroyed are worth $points points, the score says $score"
  [ $((destroyed + escaped + hits + coming)) = "$foes" ] || fail "of $foes foes, $destroyed destroyed, $escaped escaped, $hits hit the ship and $coming are coming"
  [ "$waves" -gt 1 ] || fail "the shooter came to no second wave"
  [ "$(pixel "$dir/shooter.png" 9 9)" = 181830 ] || fail "the shooter's last frame has no score box at its top left, over the rest"
  "$play" --no-window "$examples/shooter.lua" >"$dir/again.log" 2>&1
  diff "$dir/shooter.log" "$dir/again.log" >/dev/null || fail "the shooter played another game with the same keys"
fi

# The particle toy's key script: 2000 particles, four Page Ups of 500 and one Page Down; two Spaces and,
# in the fireworks (2 at frame 180 to 3 at frame 400), a burst every 40th frame from 200 to 400; back to
# the fountain (1) at frame 500, and the end at frame 600.
runs particles 0 "$examples/particles.lua" --out "$dir/particles.png"
grep -q "^600 frames: 3500 particles (4000 made, 500 closed), fountain, 8 bursts$" "$dir/particles.log" ||
  { cat "$dir/particles.log"; fail "the particle toy's key script did not play as it says"; }
[ "$(pixel "$dir/particles.png" 9 9)" = 202030 ] || fail "the particle toy's last frame has no label at its top left, over the particles"

# The README's example program runs as it stands.
sed -n '/^```lua$/,/^```$/p' "$readme" | sed '1d;$d' >"$dir/readme.lua"
[ -s "$dir/readme.lua" ] || fail "no Lua example in the README"
runs readme 0 "$dir/readme.lua"
grep -q "^debugger: done after 600 frames$" "$dir/readme.log" || { cat "$dir/readme.log"; fail "the README's example did not end as it says"; }

cat >"$dir/fails.lua" <<'LUA'
local surface = SpriteSurface{Width = 64, Height = 64}
local frames = 0
local function check(n) if n == 4 then error("frame " .. n .. " is one too many") end end
surface.NextFrame = function() frames = frames + 1 check(frames) end
surface:Run()
print("not reached")
LUA
runs fails 1 "$dir/fails.lua"
grep -q "fails.lua:3: frame 4 is one too many" "$dir/fails.log" || fail "no message with the script's file and line"
grep -q "fails.lua:4: in function" "$dir/fails.log" || fail "no traceback through the handler"
grep -q "in method 'Run'" "$dir/fails.log" || fail "no traceback through Run"
grep -q "not reached" "$dir/fails.log" && fail "the script went on after its handler failed"

printf 'local x = Sprite()\nx.X = "left"\n' >"$dir/wrong.lua"
runs wrong 1 "$dir/wrong.lua"
grep -q "wrong.lua:2: Sprite.X is an Integer property: it cannot be set to a string" "$dir/wrong.log" || fail "no message for a wrong type"

printf 'local x = \n' >"$dir/syntax.lua"
runs syntax 1 "$dir/syntax.lua"
grep -q "syntax.lua:2:" "$dir/syntax.log" || fail "no message for a syntax error"

"$play" --no-window --plugins "$dir/nowhere" "$examples/collision.lua" >"$dir/missing.log" 2>&1
[ $? -eq 3 ] || fail "a missing plug-in did not exit with 3"
grep -q "the tarnwick plug-in could not be loaded: .*nowhere" "$dir/missing.log" || { cat "$dir/missing.log"; fail "no clear message for a missing plug-in"; }

finish "the examples run and end cleanly, and a failing script says where and exits non-zero"
