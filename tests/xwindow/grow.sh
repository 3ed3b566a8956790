#!/bin/sh
# A surface grown from NextFrame in the real window shows its new part: the move invalidates the
# window, and WM_PAINT, taken by Run's message pump, redraws it. The screen ends as the native run's
# picture of the same growth.
# usage: grow.sh WINE_RUN DRIVER.exe NATIVE_DRIVER
run=$1 driver=$2 native=$3
. "$(dirname "$0")/xwindow.sh"

title="grown surface"
"$native" --memory --grow-at 3 --frame-speed 0 --frames 8 --png "$dir/native.png" >"$dir/native.log" 2>&1 || fail "the native run"
start real "$driver" --title "$title" --grow-at 3 --seconds 60
wait_for "^grown at frame 3" "$dir/real.log" $pid
id=$(window_of "$title") || fail "no X window named '$title'"
shows "$id" "$dir/native.png" || fail "$(differing "$id" "$dir/native.png") pixels differ from the native picture of the grown surface"
echo "grown inside Run: the screen shows the native picture"
wmctrl -c "$title"
finish $pid || fail "the program exited with $?"
