#!/bin/sh
# The mouse moved over the real window without pause while a game runs at FrameSpeed 1: frames keep
# their pace. The program counts its frames in quarter seconds with and without the cursor moving;
# the moving quarters must make at least 80 % of the still ones' frames a second.
# usage: motion.sh WINE_RUN DRIVER.exe
run=$1 driver=$2
. "$(dirname "$0")/xwindow.sh"

title="mouse motion"
start real "$driver" --title "$title" --move --frame-speed 1 --motion-report --seconds 8
wait_for "^ready" "$dir/real.log" $pid
id=$(window_of "$title") || fail "no X window named '$title'"
# Still and moving in turns, so that what else the machine does weighs on both alike.
sweep() {
  set --
  for n in $(seq 0 149); do set -- "$@" mousemove --window "$id" $((20 + n * 7 % 300)) $((20 + n * 3 % 230)) sleep 0.008; done
  xdotool "$@"
}
while kill -0 $pid 2>/dev/null && ! grep -q "^ended" "$dir/real.log"; do
  sleep 1
  sweep
done
finish $pid || fail "the program exited with $?"
line=$(grep "^fps still" "$dir/real.log") || fail "no frames-a-second report"
echo "$line"
echo "$line" | awk '{ still = $3 + 0; stillN = $5 + 0; moving = $9 + 0; movingN = $11 + 0
  if (stillN < 4 || movingN < 4) { print "FAILED: too few quarters still (" stillN ") or moving (" movingN ")"; exit 1 }
  if (moving < 0.8 * still) { print "FAILED: " moving " frames a second while the mouse moved, " still " while it did not"; exit 1 } }' ||
  fail "the frames lost their pace"
