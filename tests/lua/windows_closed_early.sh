#!/bin/sh
# tarnwick_play.exe whose window the window manager closes before the program has made its surface,
# under Wine on Xvfb: the program ends there, quietly, with status 0 and one line that says so.
# usage: windows_closed_early.sh WINE_RUN PLAY.exe SCRIPT.lua
run=$1 play=$2 script=$3
. "$(dirname "$0")/../xwindow/xwindow.sh"
lines() { tr -d '\r' <"$dir/$1.log"; }

title="Closed early"
start early "$play" "$script" "$dir/closed"
wait_for "^waiting for the close" "$dir/early.log" $pid 120
window_of "$title" >/dev/null || fail "no X window named '$title'"
wmctrl -c "$title"
touch "$dir/closed"
finish $pid
status=$?
[ $status -eq 0 ] || fail "the program exited with $status after its window closed before its first surface"
lines early | grep -q "^tarnwick_play: the window was closed, which ended the program" || fail "no notice of the close"
[ "$(lines early | grep -c "^tarnwick_play:")" -eq 1 ] || fail "more than the one line of notice"
! lines early | grep -q "traceback\|went on" || fail "a traceback, or the program went on"
echo "tarnwick_play.exe whose window closed before its first surface ended quietly with status 0"
