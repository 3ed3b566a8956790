#!/bin/sh
# The real window closed through X, by the window manager's close, in the middle of a Run: the Run
# ends, every control is closed, and the program ends with an empty lock report and status 0.
# usage: close.sh WINE_RUN DRIVER.exe
run=$1 driver=$2
. "$(dirname "$0")/xwindow.sh"

title="closed window"
start real "$driver" --title "$title" --move --seconds 120
wait_for "^ready" "$dir/real.log" $pid
window_of "$title" >/dev/null || fail "no X window named '$title'"
wmctrl -c "$title"
finish $pid
status=$?
[ $status -eq 0 ] || fail "the program exited with $status"
for line in "ended closed" "controls open 0" "report empty"; do
  grep -q "^$line" "$dir/real.log" || fail "no '$line'"
done
echo "closed by the window manager: Run ended, every control closed, nothing held"
