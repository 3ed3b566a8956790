#!/bin/sh
# --record: a live session of a small game, steered and ended through its window under Xvfb (keys
# and a click sent with xdotool), written as a key script that replays headless frame for frame to
# the same last picture: natively, and under Wine when the Windows program is given.
# usage: record_replay.sh PLAY PICTURE_DIFF GAME [WINDOWS_PLAY WINE_RUN]
set -u
play=$1 diff=$2 game=$3 windows=${4:-} wine=${5:-}
. "$(dirname "$0")/../support/xvfb.sh"
command -v xdotool >/dev/null || { echo "FAILED: no xdotool (scripts/setup installs it)"; exit 1; }

"$play" --record "$dir/session.keys" "$game" "$dir/live.png" >"$dir/live.log" 2>&1 &
pid=$!
wait_for "^the game runs" "$dir/live.log" $pid
window=$(xdotool search --sync --name "^Recorded game$" | head -1)
[ -n "$window" ] || { echo "FAILED: no window of the game"; exit 1; }
# The keyboard goes where the pointer is, there being no window manager.
xdotool mousemove --window "$window" 40 40
xdotool keydown Right; sleep 0.4
xdotool keydown Down; sleep 0.3
xdotool keyup Right; sleep 0.3
xdotool keyup Down keydown Left; sleep 0.3
xdotool keyup Left; sleep 0.2
xdotool click 1
finish $pid
status=$?
[ $status -eq 0 ] || { cat "$dir/live.log"; echo "FAILED: the live session exited with $status"; exit 1; }
grep -Eq '^[0-9]+ (Right|Down|Left) down$' "$dir/session.keys" && grep -Eq '^[0-9]+ Button down$' "$dir/session.keys" ||
  { cat "$dir/live.log" "$dir/session.keys"; echo "FAILED: the recording holds no arrow key or no click"; exit 1; }
live=$(grep '^[0-9]* frames; ' "$dir/live.log")

# Headless, the recording plays the same frames; --frames only bounds a replay that lost the click.
"$play" --no-window --frames 100000 "$game" "$dir/replay.png" "$dir/session.keys" >"$dir/replay.log" 2>&1 ||
  { cat "$dir/replay.log"; echo "FAILED: the replay"; exit 1; }
replay=$(grep '^[0-9]* frames; ' "$dir/replay.log")
[ "$replay" = "$live" ] || { cat "$dir/session.keys"; echo "FAILED: live \"$live\", replayed \"$replay\""; exit 1; }
"$diff" "$dir/live.png" "$dir/replay.png" || { cat "$dir/session.keys"; echo "FAILED: the replay's last picture differs"; exit 1; }
echo "recorded: $live"

if [ -n "$windows" ]; then
  "$wine" "$windows" --no-window --frames 100000 "$game" "$dir/wine.png" "$dir/session.keys" >"$dir/wine.raw" 2>&1 ||
    { cat "$dir/wine.raw"; echo "FAILED: the replay under Wine"; exit 1; }
  wined=$(tr -d '\r' <"$dir/wine.raw" | grep '^[0-9]* frames; ')
  [ "$wined" = "$live" ] || { cat "$dir/wine.raw"; echo "FAILED: live \"$live\", replayed under Wine \"$wined\""; exit 1; }
  "$diff" "$dir/live.png" "$dir/wine.png" || { echo "FAILED: the replay's last picture under Wine differs"; exit 1; }
  echo "the live session replays headless to the same last picture, natively and under Wine"
else
  echo "the live session replays headless to the same last picture"
fi
