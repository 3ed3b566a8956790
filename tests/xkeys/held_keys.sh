#!/bin/sh
# Keys held in the X server, with its autorepeat on, reach KeyTest in the host's real window under
# Wine: seen on consecutive frames while held, and up again within two frames of the release, at
# FrameSpeed 1 and 4, for half a second and for three seconds; with frames that take longer than the
# keys take to repeat too. Prints the frames after each release in which KeyTest still said down.
# usage: held_keys.sh KEY_LAG WINE_RUN
set -u
lag=$1 wine_run=$2
for tool in xdotool xset; do
  command -v $tool >/dev/null || { echo "FAILED: no $tool (scripts/setup installs xdotool and x11-xserver-utils)"; exit 1; }
done
. "$(dirname "$0")/../support/xvfb.sh"
# A prefix and a server of its own, whose desktop is on this display; started with no output to
# lend, so that ctest does not wait for the services, and ended with the script.
WINEPREFIX="$dir/wine"
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null; cleanup' EXIT
wineboot -i </dev/null >/dev/null 2>&1
xset r on && xset r rate 250 30 || { echo "FAILED: xset could not switch the autorepeat on"; exit 1; }

status=0
# FRAMESPEED FRAME_MS HOLD_SECONDS: FRAME_MS is each frame's own work, 0 or longer than a repeat.
for run in "1 0 0.5" "1 0 3" "4 0 0.5" "4 0 3" "1 100 3" "4 100 3"; do
  set -- $run
  speed=$1 work=$2 hold=$3
  what="FrameSpeed $speed, frames of ${work} ms work, held $hold s"
  title="key lag $speed $work $hold"
  log="$dir/lag-$speed-$work-$hold.log"
  "$wine_run" "$lag" "$title" "$speed" "$work" >"$log" 2>&1 &
  pid=$!
  wait_for "^ready" "$log" $pid
  # The window has the keyboard: the X focus on it, as a window manager would give it.
  tries=0
  until xdotool search --name "^$title\$" >"$dir/window" 2>/dev/null; do
    tries=$((tries + 1))
    [ $tries -le 100 ] || { echo "FAILED: $what: no X window named $title"; kill $pid; exit 1; }
    sleep 0.1
  done
  xdotool windowfocus --sync "$(head -n 1 "$dir/window")" 2>/dev/null || xdotool windowfocus "$(head -n 1 "$dir/window")"
  sleep 0.5
  xdotool keydown Left
  sleep "$hold"
  xdotool keyup Left
  finish $pid
  result=$?
  summary=$(grep "^summary" "$log")
  echo "$what: $summary"
  # held H gaps G lag L lag_ms T repeats R
  set -- $summary
  held=$3 gaps=$5 frames_after=$7 repeats=${11}
  if [ $result -ne 0 ] || [ -z "$summary" ]; then
    cat "$log"; echo "FAILED: $what: the program ended with $result"; status=1; continue
  fi
  [ "$held" -ge 2 ] || { echo "FAILED: $what: KeyTest saw the key on $held frames"; status=1; }
  [ "$gaps" -eq 0 ] || { echo "FAILED: $what: KeyTest said up on $gaps frames while the key was held"; status=1; }
  [ "$hold" = 0.5 ] || [ "$repeats" -ge 10 ] || { echo "FAILED: $what: only $repeats repeats of the key reached the queue"; status=1; }
  [ "$frames_after" -le 1 ] || { echo "FAILED: $what: KeyTest said down $frames_after frames after the release"; status=1; }
done
exit $status
