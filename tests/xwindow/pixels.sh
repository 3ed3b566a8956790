#!/bin/sh
# The real window's pixels on the X screen equal, pixel for pixel, the frame that the plug-in composed
# (the native run's picture of the same scene) at Depth 32, 16 and 8.
# usage: pixels.sh WINE_RUN DRIVER.exe NATIVE_DRIVER
run=$1 driver=$2 native=$3
. "$(dirname "$0")/xwindow.sh"

for depth in 32 16 8; do
  title="pixels at depth $depth"
  "$native" --memory --depth $depth --frame-speed 0 --frames 3 --png "$dir/native-$depth.png" >"$dir/native-$depth.log" 2>&1 ||
    fail "the native run at depth $depth"
  start "real-$depth" "$driver" --title "$title" --depth $depth --seconds 60
  wait_for "^ready" "$dir/real-$depth.log" $pid
  grep -q "^window real" "$dir/real-$depth.log" || fail "no real window at depth $depth"
  id=$(window_of "$title") || fail "no X window named '$title'"
  shows "$id" "$dir/native-$depth.png" ||
    fail "depth $depth: $(differing "$id" "$dir/native-$depth.png") pixels on the screen differ from the native picture"
  echo "depth $depth: the screen shows the native picture"
  wmctrl -c "$title"
  finish $pid || fail "depth $depth: the program exited with $?"
done
