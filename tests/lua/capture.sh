#!/bin/sh
# --capture: the GIF of a headless run holds each frame the window showed (its k-th frame is the
# last picture of the same run ended at frame k), --capture-every N keeps every Nth, a long run
# takes no more memory than a short one, and under Wine the Windows program writes the same file.
# usage: capture.sh PLAY PICTURE_DIFF GAME [memory|no-memory [WINDOWS_PLAY WINE_RUN]]
# (no-memory: under the sanitizers, whose bookkeeping would be all that the figures show)
set -u
play=$1 diff=$2 game=$3 memory=${4:-memory} windows=${5:-} wine=${6:-}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
command -v convert >/dev/null || { echo "FAILED: no ImageMagick (scripts/setup installs it)"; exit 1; }

# keys FILE LAST: a key script that steers the ball about and clicks at frame LAST
keys() {
  printf '3 Right down\n20 Down down\n31 Right up\n45 Down up\n45 Left down\n%s Button down\n%s Button up\n' "$2" "$2" >"$1"
}
run() {  # run NAME LAST [OPTIONS...]: the game to frame LAST, headless
  name=$1 last=$2
  shift 2
  keys "$dir/$name.keys" "$last"
  "$play" --no-window "$@" "$game" "$dir/$name.png" "$dir/$name.keys" 0 >"$dir/$name.log" 2>&1 ||
    { cat "$dir/$name.log"; echo "FAILED: the game ($name)"; exit 1; }
}
frames() { convert "$1" -format '%n\n' info: | head -1; }

run whole 60 --capture "$dir/whole.gif"
[ "$(frames "$dir/whole.gif")" = 60 ] || { echo "FAILED: $(frames "$dir/whole.gif") frames in the GIF of 60"; exit 1; }
convert "$dir/whole.gif" -coalesce "$dir/frame-%d.png" || { echo "FAILED: ImageMagick cannot read the GIF"; exit 1; }
for k in 1 25 44 60; do
  run "to$k" $k
  "$diff" "$dir/to$k.png" "$dir/frame-$((k - 1)).png" || { echo "FAILED: the GIF's frame $k is not what the window showed"; exit 1; }
done

run third 60 --capture "$dir/third.gif" --capture-every 3
[ "$(frames "$dir/third.gif")" = 20 ] || { echo "FAILED: $(frames "$dir/third.gif") frames in the GIF of every 3rd of 60"; exit 1; }

if [ -n "$windows" ]; then
  "$wine" "$windows" --no-window --capture "$dir/wine.gif" "$game" "$dir/wine.png" "$dir/whole.keys" 0 >"$dir/wine.log" 2>&1 ||
    { cat "$dir/wine.log"; echo "FAILED: the game under Wine"; exit 1; }
  cmp -s "$dir/whole.gif" "$dir/wine.gif" || { echo "FAILED: the GIF written under Wine differs from the native one"; exit 1; }
fi

if [ "$memory" = no-memory ]; then
  echo "the GIF holds every frame the window showed, or every 3rd${windows:+; under Wine the same file}"
  exit 0
fi

# Memory: the capture keeps two frames, however many it writes.
slack=4096
run short 200 --capture "$dir/short.gif"
run long 2000 --capture "$dir/long.gif"
short=$(sed -n 's/^peak memory \([0-9]*\) kB$/\1/p' "$dir/short.log")
long=$(sed -n 's/^peak memory \([0-9]*\) kB$/\1/p' "$dir/long.log")
[ -n "$short" ] && [ -n "$long" ] || { cat "$dir/short.log" "$dir/long.log"; echo "FAILED: no peak memory in the game's output"; exit 1; }
[ "$long" -le $((short + slack)) ] || { echo "FAILED: $long kB at the most for 2000 frames, more than $slack kB above $short kB for 200"; exit 1; }
echo "the GIF holds every frame the window showed, or every 3rd; peak memory $short kB for 200 frames, $long kB for 2000"
