#!/bin/sh
# The scripting host's live window under Xvfb: the real keyboard steers the tile map through
# KeyTest, Escape ends it, the held window shows what the program saved of its last frame, and
# closing the window in the middle of a run, or before the program has made its surface, ends the
# program cleanly.
# usage: live_window.sh PLAY PICTURE_DIFF WINDOW_KEYS WINDOW_CLOSE EXAMPLES
set -u
play=$1 diff=$2 keys=$3 close=$4 examples=$5
title="Tile map"
. "$(dirname "$0")/../support/xvfb.sh"

# Steered by the keyboard: Right and Down held a while move the view right and down; Escape ends it.
"$play" --hold "$examples/tilemap.lua" --out "$dir/last.png" >"$dir/steer.log" 2>&1 &
pid=$!
wait_for "^live window open" "$dir/steer.log" $pid
# Keys pressed before Run would be seen by its first frame: Escape would end it there.
wait_drawn "$title" "$dir/steer.log" $pid
"$keys" "$title" Right down Down down || exit 1
sleep 1.5
"$keys" "$title" Right up Down up || exit 1
sleep 0.3
"$keys" "$title" Escape down || exit 1
wait_for "the window holds its last picture" "$dir/steer.log" $pid
x=$(sed -n 's/^[0-9]* frames; the view ends at (\([0-9-]*\), \([0-9-]*\)).*/\1/p' "$dir/steer.log")
y=$(sed -n 's/^[0-9]* frames; the view ends at (\([0-9-]*\), \([0-9-]*\)).*/\2/p' "$dir/steer.log")
[ -n "$x" ] && [ "$x" -gt 0 ] && [ "$y" -gt 0 ] || { cat "$dir/steer.log"; echo "FAILED: the keys did not move the view (it ends at $x, $y)"; exit 1; }
import -window "$title" "$dir/screen.png" || { echo "FAILED: no screenshot of the window"; exit 1; }
"$diff" "$dir/screen.png" "$dir/last.png" || { echo "FAILED: the held window does not show the last frame as saved"; exit 1; }
"$close" "$title" || exit 1
ends_cleanly $pid "$dir/steer.log" "^window closed" "the held window closed"

# Closed in the middle of a run: the controls close with the window, Run returns, and all is given back.
"$play" "$examples/tilemap.lua" --frames 1000000 >"$dir/closed.log" 2>&1 &
pid=$!
wait_for "^live window open" "$dir/closed.log" $pid
# The first frame shows inside Run: closed before it, the window would close the surface before its Run.
wait_drawn "$title" "$dir/closed.log" $pid
"$close" "$title" || exit 1
ends_cleanly $pid "$dir/closed.log" "^[1-9][0-9]* frames; the window was closed$" "the window closed mid-run"

# A click in the window is a click to the run loop: with ClickToStop, an endless Run ends.
cat >"$dir/click.lua" <<'EOF'
host.openWindow(64, 64, "Click to stop")
local surface = SpriteSurface{Left = 0, Top = 0, Width = 64, Height = 64, ClickToStop = true}
surface:Run()
print("Run ended by the click")
EOF
"$play" "$dir/click.lua" >"$dir/click.log" 2>&1 &
pid=$!
wait_for "^live window open" "$dir/click.log" $pid
# A click that comes soon after the window appeared can go unseen by SDL (on a loaded machine, for
# seconds): the click is made again every 2 s while the program runs, 30 s at most.
clicks=0
while kill -0 $pid 2>/dev/null && [ $clicks -lt 15 ]; do
  "$keys" "Click to stop" button down button up || break
  clicks=$((clicks + 1))
  sleep 2
done
finish $pid
status=$?
[ $status -eq 0 ] && grep -q "^Run ended by the click" "$dir/click.log" ||
  { cat "$dir/click.log"; echo "FAILED: a click in the window did not end Run (status $status)"; exit 1; }

# Closed before the program made its surface: the program ends there, quietly, with status 0 and
# one line on standard error that says so.
"$play" "$(dirname "$0")/closed_early.lua" "$dir/closed-early" >"$dir/early.log" 2>"$dir/early.err" &
pid=$!
wait_for "^waiting for the close" "$dir/early.log" $pid
"$close" "Closed early" || exit 1
touch "$dir/closed-early"
ends_cleanly $pid "$dir/early.err" "^tarnwick_play: the window was closed, which ended the program" "the window closed before the first surface"
[ "$(wc -l <"$dir/early.err")" -eq 1 ] && ! grep -q "went on" "$dir/early.log" ||
  { cat "$dir/early.log" "$dir/early.err"; echo "FAILED: more than the one line of notice, or the program went on"; exit 1; }

echo "the live window's keyboard steers the tile map, it shows the last frame, a click in it stops Run, and its close ends the program cleanly, before its first surface too"
