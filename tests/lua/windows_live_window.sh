#!/bin/sh
# tarnwick_play.exe in the host's own window under Wine on Xvfb, driven through X: the window has the
# title and size of host.openWindow, host.live() follows it, the real keyboard reaches KeyTest, the
# held window shows the last frame, --no-window shows none, and the window manager's close ends the
# program with an empty lock report and status 0.
# usage: windows_live_window.sh WINE_RUN PLAY.exe EXAMPLES
run=$1 play=$2 examples=$3
. "$(dirname "$0")/../xwindow/xwindow.sh"
# Lines as Wine writes them, with CR LF.
lines() { tr -d '\r' <"$dir/$1.log"; }

# host.live(), the window's title and size, and its close in the middle of a Run.
cat >"$dir/live.lua" <<'EOF'
host.openWindow(320, 200, "Live test")
print("live before " .. tostring(host.live()))
local surface = SpriteSurface{Left = 0, Top = 0, Width = 320, Height = 200, FrameSpeed = 1}
local frames = 0
surface.NextFrame = function()
  frames = frames + 1
  if frames == 2 then print("running") io.stdout:flush() end
end
surface:Run()
print("live after " .. tostring(host.live()) .. ", surface closed " .. tostring(host.isClosed(surface)))
EOF
start live "$play" "$dir/live.lua"
wait_for "^running" "$dir/live.log" $pid
id=$(window_of "Live test") || fail "no X window named 'Live test'"
size=$(xwininfo -id "$id" | awk '/Width:/ {w = $NF} /Height:/ {h = $NF} END {print w "x" h}')
[ "$size" = 320x200 ] || fail "the window's client area is $size, not 320x200"
wmctrl -c "Live test"
finish $pid
status=$?
[ $status -eq 0 ] || fail "the program exited with $status after the window manager closed its window"
lines live | grep -q "^live before true" || fail "host.live() was not true with the window open"
lines live | grep -q "^live after false, surface closed true" || fail "after the close: $(lines live | grep '^live after')"
grep -q "not given back" "$dir/live.log" && fail "the lock report is not empty"

# The keyboard in the X server reaches KeyTest: Right and Down held move the view, Escape ends the
# Run, and the held window shows the frame the program saved.
start steer "$play" --hold "$examples/tilemap.lua" --out "$dir/last.png"
wait_for "^live window open" "$dir/steer.log" $pid
id=$(window_of "Tile map") || fail "no X window named 'Tile map'"
# The first frame shows inside Run: keys pressed before it would be seen by it.
tries=0
until timeout 20 xwd -silent -id "$id" -out "$dir/first.xwd" && [ "$(convert "$dir/first.xwd" -format %k info:)" -gt 2 ]; do
  tries=$((tries + 1))
  [ $tries -le 150 ] || fail "the tile map never showed"
  sleep 0.2
done
xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
# A tap shorter than a frame may be taken whole between two frames and never seen: Escape is held.
xdotool keydown Right keydown Down sleep 1 keyup Right keyup Down sleep 0.3 keydown Escape sleep 0.5 keyup Escape
wait_for "the window holds its last picture" "$dir/steer.log" $pid
view=$(lines steer | sed -n 's/^[0-9]* frames; the view ends at (\([0-9-]*\), \([0-9-]*\)).*/\1 \2/p')
set -- $view
[ $# -eq 2 ] && [ "$1" -gt 0 ] && [ "$2" -gt 0 ] || fail "the keys did not move the view (it ends at $view)"
shows "$id" "$dir/last.png" || fail "the held window does not show the last frame as saved"
wmctrl -c "Tile map"
finish $pid
status=$?
[ $status -eq 0 ] || fail "the held program exited with $status"
lines steer | grep -q "^window closed" || fail "the held window did not see its close"

# --no-window: no window, and the script's own keys play (host.live() is false).
start headless "$play" --no-window "$examples/tilemap.lua"
finish $pid
status=$?
[ $status -eq 0 ] || fail "--no-window exited with $status"
lines headless | grep -q "^240 frames; the view ends at (714, 480), over tile 16,11$" || fail "--no-window did not play the key script"
lines headless | grep -q "live window" && fail "--no-window said something of a live window"

echo "tarnwick_play.exe in the host's window: title, size and host.live() follow it, the keyboard steers, the held window shows the last frame, --no-window, and the window manager's close ends it cleanly"
