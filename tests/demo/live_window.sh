#!/bin/sh
# The live window under Xvfb: a screenshot of the real window equals the PNG of the same frame, and
# closing the window, while it holds the last frame or in the middle of a run, ends the demo cleanly.
# usage: live_window.sh DEMO PICTURE_DIFF WINDOW_CLOSE
set -u
demo=$1 diff=$2 close=$3
title="Tarnwick demo"
. "$(dirname "$0")/../support/xvfb.sh"

"$demo" --frames 90 --frame-speed 0 --hold --out "$dir/held" >"$dir/held.log" 2>&1 &
pid=$!
wait_for "the window holds frame 90" "$dir/held.log" $pid
grep -q "^live window open" "$dir/held.log" || { cat "$dir/held.log"; echo "FAILED: no live window"; exit 1; }
import -window "$title" "$dir/screen.png" || { echo "FAILED: no screenshot of the window"; exit 1; }
"$diff" "$dir/screen.png" "$dir/held/frame-0090.png" || { echo "FAILED: the window does not show frame 90 as its PNG does"; exit 1; }
"$close" "$title" || exit 1
ends_cleanly $pid "$dir/held.log" "^window closed" "the held window closed"

# Closed in the middle of a run paced by the clock: the run stops at that frame and gives everything back.
"$demo" --frames 100000 --frame-speed 1 --out "$dir/closed" >"$dir/closed.log" 2>&1 &
pid=$!
wait_for "^frame 60/100000" "$dir/closed.log" $pid
"$close" "$title" || exit 1
ends_cleanly $pid "$dir/closed.log" "frames in .* (the window was closed)" "the window closed mid-run"
[ -f "$dir/closed/contact-sheet.png" ] || { echo "FAILED: no contact sheet after a closed run"; exit 1; }

echo "the live window shows frame 90 as its PNG does, and its close ends the demo cleanly"
