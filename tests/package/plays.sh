#!/bin/sh
# The Windows users' package as a user meets it: scripts/package makes the zip, which is unpacked into
# an empty folder and played from there in a fresh Wine prefix, headless and in the real window on
# an X display, with nothing from the build tree.
# usage: plays.sh ROOT WINDOWS_BUILD WINE_RUN WINDOW_CLOSE
set -u
root=$1 build=$2 wine=$3 close=$4
. "$(dirname "$0")/../support/xvfb.sh"
display=$DISPLAY
unset DISPLAY

"$root/scripts/package" --built "$build" --out "$dir/tarnwick-windows.zip" >"$dir/package.log" 2>&1 ||
  { cat "$dir/package.log"; echo "FAILED: scripts/package"; exit 1; }
unzip -Z1 "$dir/tarnwick-windows.zip" | grep -v '/$' | sort >"$dir/contents"
for f in README.txt tarnwick_play.exe Tarnwick.dll Quorlin.dll docs/reference.md docs/writing-games.md \
         examples/demo.lua examples/tilemap.lua examples/collision.lua examples/shooter.lua examples/particles.lua examples/ship.png; do
  grep -qx "Tarnwick/$f" "$dir/contents" || { cat "$dir/contents"; echo "FAILED: the package has no $f"; exit 1; }
done
# Every file the examples load is in the package.
for art in $(sed -n 's/.*Picture\.load(.*"\([^"]*\.png\)".*/\1/p' "$root"/examples/*.lua | sort -u); do
  grep -q "^Tarnwick/examples/.*$(basename "$art")$" "$dir/contents" || { echo "FAILED: the package lacks $art, which an example loads"; exit 1; }
done

mkdir "$dir/user"
(cd "$dir/user" && unzip -q "$dir/tarnwick-windows.zip") || { echo "FAILED: the zip does not unpack"; exit 1; }
# A prefix of its own, never used before, with its own server (started first, as scripts/test does,
# so that Wine's services hold no test's output).
WINEPREFIX="$dir/prefix"
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
mkdir "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
stop_wine() {
  wineserver -k 2>/dev/null
  cleanup
}
trap stop_wine EXIT
wineboot -i </dev/null >/dev/null 2>&1
cd "$dir/user/Tarnwick" || exit 1

# Headless: the tile map plays its key script to where it always ends.
"$wine" tarnwick_play.exe --no-window examples/tilemap.lua >"$dir/headless.log" 2>&1
status=$?
tr -d '\r' <"$dir/headless.log" >"$dir/headless.txt"
[ $status -eq 0 ] || { cat "$dir/headless.txt"; echo "FAILED: the unpacked program exited with $status"; exit 1; }
grep -q "^240 frames; the view ends at (714, 480), over tile 16,11$" "$dir/headless.txt" ||
  { cat "$dir/headless.txt"; echo "FAILED: the unpacked program did not play the tile map's key script"; exit 1; }

# In the real window: it opens with the game's title and shows the game; its close ends the program.
DISPLAY=$display
export DISPLAY
"$wine" tarnwick_play.exe examples/tilemap.lua --frames 1000000 >"$dir/live.log" 2>&1 &
pid=$!
wait_for "^live window open" "$dir/live.log" $pid
wait_drawn "Tile map" "$dir/live.log" $pid
"$close" "Tile map" || exit 1
finish $pid
status=$?
tr -d '\r' <"$dir/live.log" >"$dir/live.txt"
[ $status -eq 0 ] || { cat "$dir/live.txt"; echo "FAILED: the program exited with $status after its window closed"; exit 1; }
grep -q "^[1-9][0-9]* frames; the window was closed$" "$dir/live.txt" ||
  { cat "$dir/live.txt"; echo "FAILED: the window's close did not end the run"; exit 1; }

echo "the package ($(du -k "$dir/tarnwick-windows.zip" | cut -f1) kB, $(wc -l <"$dir/contents") files) plays the tile map from an empty folder in a fresh prefix, headless and in the real window"
