#!/bin/sh
# The F2 overlay over the host's real window under Wine, without a compositor: the X screen shows
# magenta outlines on exactly the cells that the memory window's run of the same scene presents; F2
# hides it and leaves the window's pixels those of the memory run; F2 shows it again.
# usage: overlay.sh WINE_RUN SCENE.exe NATIVE_SCENE NATIVE_DRAWN_CELLS [SCREEN.png]
run=$1 scene=$2 native=$3 cells=$4 keep=${5:-}
. "$(dirname "$0")/xwindow.sh"
title="Overlay scene"

# The native scene, in its SDL window on the same display, gives the reference picture and cells.
"$native" "$dir/memory.png" >"$dir/memory.log" 2>&1 &
npid=$!
pids="$pids $npid"
wait_for "^shown" "$dir/memory.log" $npid
sed -n 's/^recorded //p' "$dir/memory.log" >"$dir/presented"
[ -s "$dir/presented" ] || fail "the memory run presented no cells"
nid=$(window_of "$title") || fail "no window of the native scene"
wmctrl -i -c "$nid"
finish $npid || fail "the native scene exited with $?"

# The screen's picture of the window, as PNG.
shot() {
  timeout 20 xwd -silent -id "$id" -out "$dir/shot.xwd" 2>/dev/null && convert "$dir/shot.xwd" "$dir/$1" 2>/dev/null ||
    fail "no picture of the window"
}
# Waits until the screen shows the presented cells outlined; 20 s at most.
outlined() {
  tries=0
  until shot "$1" && "$cells" "$dir/$1" 8 64 384 256 >"$dir/drawn" 2>"$dir/drawn.err" && cmp -s "$dir/drawn" "$dir/presented"; do
    tries=$((tries + 1))
    [ $tries -le 40 ] || fail "the screen outlines other cells than were presented: $(cat "$dir/drawn" "$dir/drawn.err" | tr '\n' ' ')"
    sleep 0.5
  done
}
toggle() {
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  xdotool key --window "$id" F2
}

start real "$scene" "$dir/real.png"
wait_for "^shown" "$dir/real.log" $pid
id=$(window_of "$title") || fail "no X window named '$title'"
outlined over.png
[ -n "$keep" ] && cp "$dir/over.png" "$keep"
echo "the screen shows the $(wc -l <"$dir/presented") presented cells outlined"
toggle
shows "$id" "$dir/memory.png" || fail "with the overlay hidden $(differing "$id" "$dir/memory.png") pixels differ from the memory run's"
echo "F2 hid the overlay: the window shows the memory run's pixels"
toggle
outlined again.png
echo "F2 showed it again"
wmctrl -c "$title"
finish $pid || fail "the scene exited with $?"
