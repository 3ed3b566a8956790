#!/bin/sh
# The real window covered by another X window and uncovered, unmapped and mapped again, and
# minimized and restored: its pixels come back exactly; restored from the taskbar, it is repainted
# through WM_PAINT, which reaches the controls' redraw handlers.
# usage: restore.sh WINE_RUN DRIVER.exe NATIVE_DRIVER
run=$1 driver=$2 native=$3
. "$(dirname "$0")/xwindow.sh"

title="restored window"
"$native" --memory --frame-speed 0 --frames 3 --png "$dir/native.png" >"$dir/native.log" 2>&1 || fail "the native run"
start real "$driver" --title "$title" --seconds 90
wait_for "^ready" "$dir/real.log" $pid
id=$(window_of "$title") || fail "no X window named '$title'"
shows "$id" "$dir/native.png" || fail "the window never showed the native picture"
paints() { sed -n "s/^paints \([0-9]*\).*/\1/p" "$dir/real.log" | tail -1; }

# Another X window over part of it.
left=$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left X: *//p')
top=$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left Y: *//p')
before=$(paints)
xlogo -geometry 200x150+$((left + 60))+$((top + 50)) &
logo=$!
pids="$pids $logo"
tries=0
until [ "$(differing "$id" "$dir/native.png")" != 0 ]; do
  tries=$((tries + 1))
  [ $tries -le 100 ] || fail "the other window never covered it"
  sleep 0.2
done
kill $logo
shows "$id" "$dir/native.png" || fail "uncovered, $(differing "$id" "$dir/native.png") pixels differ"
echo "covered and uncovered: the pixels came back (paints $before, then $(paints))"

before=$(paints)
xdotool windowunmap --sync "$id"
xdotool windowmap --sync "$id"
shows "$id" "$dir/native.png" || fail "mapped again, $(differing "$id" "$dir/native.png") pixels differ"
echo "unmapped and mapped: the pixels came back (paints $before, then $(paints))"

before=$(paints)
xdotool windowminimize --sync "$id"
wmctrl -a "$title"
id=$(window_of "$title") || fail "the window did not come back"
shows "$id" "$dir/native.png" || fail "restored, $(differing "$id" "$dir/native.png") pixels differ"
tries=0
until [ "$(paints)" -gt "$before" ]; do
  tries=$((tries + 1))
  [ $tries -le 100 ] || fail "restored, the window was not painted again (paints $before, then $(paints))"
  sleep 0.1
done
echo "minimized and restored: repainted through WM_PAINT (paints $before, then $(paints))"

wmctrl -c "$title"
finish $pid || fail "the program exited with $?"
