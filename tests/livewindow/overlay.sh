#!/bin/sh
# The live window's overlay under Xvfb: the cells it outlines over a frame are those whose copies the
# host simulator recorded, which are the cells the scene's last move presents; F2 hides it and shows
# it again; and --overlay shows it from the start over the scripting host's and the demo's frames.
# usage: overlay.sh OVERLAY_SCENE DRAWN_CELLS PICTURE_DIFF WINDOW_KEYS WINDOW_CLOSE PLAY DEMO EXAMPLES
set -u
scene=$1 cells=$2 diff=$3 keys=$4 close=$5 play=$6 demo=$7 examples=$8
. "$(dirname "$0")/../support/xvfb.sh"
shot() { import -window "$1" "$dir/$2" || { echo "FAILED: no screenshot of $1"; exit 1; }; }
# Presses F2 in the window and waits for it to show the change.
toggle() { "$keys" "$1" F2 down F2 up || exit 1; sleep 0.5; }

title="Overlay scene"
"$scene" "$dir/window.png" >"$dir/scene.log" 2>&1 &
pid=$!
wait_for "^shown" "$dir/scene.log" $pid
wait_drawn "$title" "$dir/scene.log" $pid
shot "$title" screen.png
sed -n 's/^recorded //p' "$dir/scene.log" >"$dir/recorded"
# The sprite left cell (0, 1) for cell (2, 0) of the control at (8, 64): the cells are presented row by row.
printf '264 64 128 128\n8 192 128 128\n' >"$dir/expected"
cmp -s "$dir/recorded" "$dir/expected" || { diff "$dir/expected" "$dir/recorded"; echo "FAILED: the host simulator recorded other copies than the scene makes"; exit 1; }
"$cells" "$dir/screen.png" 8 64 384 256 >"$dir/drawn" || exit 1
cmp -s "$dir/drawn" "$dir/recorded" || { diff "$dir/recorded" "$dir/drawn"; echo "FAILED: the overlay outlines other cells than the host simulator recorded"; exit 1; }
toggle "$title"
shot "$title" hidden.png
"$diff" "$dir/hidden.png" "$dir/window.png" || { echo "FAILED: F2 did not hide the overlay"; exit 1; }
toggle "$title"
shot "$title" again.png
"$cells" "$dir/again.png" 8 64 384 256 | cmp -s - "$dir/recorded" || { echo "FAILED: F2 did not show the overlay again"; exit 1; }
"$close" "$title" || exit 1
finish $pid || { cat "$dir/scene.log"; echo "FAILED: the scene exited with $?"; exit 1; }

# --overlay: drawn over the frame that each program saved, until F2 hides it.
over() {
  name=$1 title=$2 saved=$3
  shot "$title" "$name-over.png"
  "$diff" "$dir/$name-over.png" "$saved" >/dev/null && { echo "FAILED: $name --overlay drew nothing over its window"; exit 1; }
  toggle "$title"
  shot "$title" "$name-plain.png"
  "$diff" "$dir/$name-plain.png" "$saved" || { echo "FAILED: F2 did not hide the overlay of $name"; exit 1; }
  "$close" "$title" || exit 1
}
"$play" --hold --overlay "$examples/tilemap.lua" --out "$dir/tilemap.png" >"$dir/play.log" 2>&1 &
pid=$!
wait_for "^live window open" "$dir/play.log" $pid
"$keys" "Tile map" Escape down || exit 1
wait_for "the window holds its last picture" "$dir/play.log" $pid
sleep 0.5
over tarnwick_play "Tile map" "$dir/tilemap.png"
finish $pid || { cat "$dir/play.log"; echo "FAILED: tarnwick_play --overlay exited with $?"; exit 1; }

"$demo" --frames 60 --frame-speed 0 --hold --overlay --out "$dir/demo" >"$dir/demo.log" 2>&1 &
pid=$!
wait_for "the window holds frame 60" "$dir/demo.log" $pid
sleep 0.5
over tarnwick_demo "Tarnwick demo" "$dir/demo/frame-0060.png"
finish $pid || { cat "$dir/demo.log"; echo "FAILED: tarnwick_demo --overlay exited with $?"; exit 1; }

echo "the overlay outlines the cells the host simulator recorded, F2 hides and shows it, and --overlay shows it in tarnwick_play and the demo"
