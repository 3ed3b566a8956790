#!/bin/sh
# The Lua demo and the C++ demo, with the same scripted keys at FrameSpeed 0, write the same
# pictures pixel for pixel, count the same game, and write the same debugger lines.
# usage: plays_like_demo.sh PLAY CPP_DEMO PICTURE_DIFF EXAMPLES [WINE_RUN]
# With WINE_RUN, PLAY is the Windows scripting host, run under Wine against the native C++ demo.
set -u
play=$1 demo=$2 diff=$3 examples=$4 wine=${5:-}
. "$(dirname "$0")/../support/checks.sh"

"$demo" --frame-speed 0 --no-window --out "$dir/cpp" >"$dir/cpp.log" 2>&1 || { cat "$dir/cpp.log"; echo "FAILED: the C++ demo"; exit 1; }
$wine "$play" --no-window "$examples/demo.lua" --frame-speed 0 --out "$dir/lua" >"$dir/lua.log" 2>&1 ||
  { cat "$dir/lua.log"; echo "FAILED: the Lua demo exited with $?"; exit 1; }
tr -d '\r' <"$dir/lua.log" >"$dir/lua.txt"

(cd "$dir/cpp" && ls) >"$dir/cpp.files"
(cd "$dir/lua" && ls) >"$dir/lua.files"
cmp -s "$dir/cpp.files" "$dir/lua.files" || { diff "$dir/cpp.files" "$dir/lua.files"; fail "the two demos wrote different files"; }
count=0
for f in $(cat "$dir/cpp.files"); do
  [ -f "$dir/lua/$f" ] || continue
  "$diff" "$dir/cpp/$f" "$dir/lua/$f" || fail "$f differs"
  count=$((count + 1))
done
[ $count -eq 17 ] || fail "only $count pictures compared"

# The game's counts and its debugger lines are the C++ demo's too.
for pattern in "^collisions: " "^sprites: " "^debugger output: " "^debugger: " "^frame [0-9]*/480: " "^480 frames in "; do
  grep "$pattern" "$dir/cpp.log" | sed 's/ in [0-9.]* s: [0-9.]* frames per second//' >"$dir/want"
  grep "$pattern" "$dir/lua.txt" | sed 's/ in [0-9.]* s: [0-9.]* frames per second//' >"$dir/got"
  [ -s "$dir/want" ] || fail "no line like '$pattern' from the C++ demo"
  cmp -s "$dir/want" "$dir/got" || { diff "$dir/want" "$dir/got"; fail "the lines like '$pattern' differ"; }
done
finish "the Lua demo${wine:+ under Wine} plays the C++ demo: $count pictures equal, and the same counts and debugger lines"
