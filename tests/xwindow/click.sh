#!/bin/sh
# A click in the real window ends a ClickToStop run: the button, pressed in the X server, reaches
# GetAsyncKeyState. With ClickToStop false the same click leaves the run going.
# usage: click.sh WINE_RUN DRIVER.exe
run=$1 driver=$2
. "$(dirname "$0")/xwindow.sh"

# A click as a hand makes one: the button held a little, not pressed and let go in one instant.
click() { xdotool mousemove --window "$1" 120 100 mousedown 1 sleep 0.15 mouseup 1; }

title="click to stop"
start stops "$driver" --title "$title" --click-to-stop --seconds 120
wait_for "^ready" "$dir/stops.log" $pid
id=$(window_of "$title") || fail "no X window named '$title'"
click "$id"
wait_for "^ended" "$dir/stops.log" $pid 20
grep -q "^ended stopped" "$dir/stops.log" || fail "the run did not end by the click"
finish $pid || fail "the program exited with $?"
echo "ClickToStop: the click ended the run"

title="click goes on"
start goes "$driver" --title "$title" --seconds 120
wait_for "^ready" "$dir/goes.log" $pid
id=$(window_of "$title") || fail "no X window named '$title'"
click "$id"
# Given the time in which the click ended the run above, many times over.
sleep 3
grep -q "^ended" "$dir/goes.log" && fail "without ClickToStop the click ended the run"
wmctrl -c "$title"
finish $pid || fail "the program exited with $?"
grep -q "^ended closed" "$dir/goes.log" || fail "the run did not go on until the window closed"
echo "without ClickToStop: the run went on"
