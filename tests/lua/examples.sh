#!/bin/sh
# The examples end to end without a window, and the program's own errors: a failing handler ends the
# run with the traceback and a non-zero status, and everything is given back each time.
# usage: examples.sh PLAY EXAMPLES README
set -u
play=$1 examples=$2 readme=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# runs NAME EXPECTED_STATUS ARGS...: the output goes to $dir/NAME.log
runs() {
  name=$1 want=$2
  shift 2
  "$play" --no-window "$@" >"$dir/$name.log" 2>&1
  status=$?
  [ $status -eq "$want" ] || { cat "$dir/$name.log"; fail "$name exited with $status, not $want"; }
  if grep -q "still holds\|^error: " "$dir/$name.log"; then cat "$dir/$name.log"; fail "$name left something unbalanced"; fi
}

runs tilemap 0 "$examples/tilemap.lua" --out "$dir/tilemap.png"
grep -q "^240 frames; the view ends at (714, 480), over tile 16,11$" "$dir/tilemap.log" ||
  { cat "$dir/tilemap.log"; fail "the tile map's key script did not steer the view where it goes"; }
[ -s "$dir/tilemap.png" ] || fail "the tile map wrote no picture"

runs collision 0 "$examples/collision.lua" --frames 200
grep -q "^200 frames, 12 balls, [1-9][0-9]* meetings$" "$dir/collision.log" || { cat "$dir/collision.log"; fail "the collision toy's summary"; }
meetings=$(sed -n 's/^200 frames, 12 balls, \([0-9]*\) meetings$/\1/p' "$dir/collision.log")
lines=$(grep -c "^debugger: meeting [0-9]*: balls at" "$dir/collision.log")
[ "$lines" = "$meetings" ] || fail "$lines debugger lines for $meetings meetings"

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

[ $failed -eq 0 ] && echo "the examples run and end cleanly, and a failing script says where and exits non-zero"
exit $failed
