#!/bin/sh
# tarnwick_demo.exe in the host's own window under Wine on Xvfb, driven through X: the held window
# shows the frame that the demo saved, --overlay draws over it until F2 hides it, the held window
# shows that frame again when covered, unmapped or minimized and restored, and the window manager's
# close, in the middle of a run paced by the clock, ends the demo cleanly.
# usage: windows_live_window.sh WINE_RUN DEMO.exe
run=$1 demo=$2
. "$(dirname "$0")/../xwindow/xwindow.sh"
title="Tarnwick demo"
lines() { tr -d '\r' <"$dir/$1.log"; }
# The window's pixels as the screen shows them, whatever lies over it (the overlay is a window of its own).
screen_shot() {
  geometry=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
                                      /Width:/ {w = $NF} /Height:/ {h = $NF} END {print w "x" h "+" x "+" y}')
  timeout 20 xwd -silent -root -out "$dir/root.xwd" && convert "$dir/root.xwd" -crop "$geometry" +repage "$2"
}

start held "$demo" --frames 90 --frame-speed 0 --hold --overlay --out "$dir/held"
wait_for "the window holds frame 90" "$dir/held.log" $pid 120
lines held | grep -q "^live window open" || fail "no live window"
id=$(window_of "$title") || fail "no X window named '$title'"
screen_shot "$id" "$dir/over.png"
[ "$(compare -metric AE "$dir/over.png" "$dir/held/frame-0090.png" null: 2>&1)" != 0 ] || fail "--overlay drew nothing over the window"
xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
xdotool key F2
tries=0
until screen_shot "$id" "$dir/plain.png" && [ "$(compare -metric AE "$dir/plain.png" "$dir/held/frame-0090.png" null: 2>&1)" = 0 ]; do
  tries=$((tries + 1))
  [ $tries -le 50 ] || fail "after F2 the window does not show frame 90 as its PNG does"
  sleep 0.2
done

# The held window keeps its frame: covered and uncovered, unmapped and mapped again, and minimized and
# restored, when it is repainted through WM_PAINT by the control, which stays open while it holds.
frame="$dir/held/frame-0090.png"
left=$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left X: *//p')
top=$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left Y: *//p')
xlogo -geometry 200x150+$((left + 60))+$((top + 50)) &
logo=$!
pids="$pids $logo"
tries=0
until [ "$(differing "$id" "$frame")" != 0 ]; do
  tries=$((tries + 1))
  [ $tries -le 100 ] || fail "the other window never covered the held window"
  sleep 0.2
done
kill $logo
shows "$id" "$frame" || fail "uncovered, the held window differs from frame 90 in $(differing "$id" "$frame") pixels"
xdotool windowunmap --sync "$id"
xdotool windowmap --sync "$id"
shows "$id" "$frame" || fail "mapped again, the held window differs from frame 90 in $(differing "$id" "$frame") pixels"
xdotool windowminimize --sync "$id"
wmctrl -a "$title"
id=$(window_of "$title") || fail "the held window did not come back"
shows "$id" "$frame" || fail "restored, the held window differs from frame 90 in $(differing "$id" "$frame") pixels"

wmctrl -c "$title"
finish $pid
status=$?
[ $status -eq 0 ] || fail "the demo exited with $status after its held window closed"
lines held | grep -q "^window closed" || fail "the held window did not see its close"

start closed "$demo" --frames 100000 --frame-speed 1 --out "$dir/closed"
wait_for "^frame 60/100000" "$dir/closed.log" $pid 120
wmctrl -c "$title"
finish $pid
status=$?
[ $status -eq 0 ] || fail "the demo exited with $status after its window closed mid-run"
lines closed | grep -q "frames in .* (the window was closed)" || fail "the run did not end with the window's close"
[ -f "$dir/closed/contact-sheet.png" ] || fail "no contact sheet after a closed run"

echo "tarnwick_demo.exe in the host's window: the held window shows frame 90, covered, unmapped and restored too, --overlay and F2, and the window manager's close ends it cleanly"
