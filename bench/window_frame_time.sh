#!/bin/sh
# Where the frame time of the Windows demo goes in the host's real window under Wine, against its run
# into the memory window: frames a second, and the CPU seconds a frame of the demo's own process, the
# X server, the window manager and Wine's other processes, read from /proc; then present_bench.exe's
# pieces of the presentation in the same X server.
# usage: window_frame_time.sh BUILD_WINDOWS_BIN [FRAMES]   (on a private Xvfb with openbox)
set -u
bin=$1 frames=${2:-480}
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(mktemp -d)
xvfb= wm=
export WINEPREFIX="${TMPDIR:-/tmp}/tarnwick-wine-bench-$(id -u)" WINEDEBUG=-all
cleanup() {
  wineserver -k 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
. "$root/tests/support/start_xvfb.sh"
start_xvfb "$dir" || { cat "$dir/xvfb.log"; exit 1; }
openbox >/dev/null 2>&1 &
wm=$!
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
wineboot -i </dev/null >/dev/null 2>&1
tick=$(getconf CLK_TCK)

# User and system ticks of one process.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
# Ticks of every process that runs in this Wine prefix (the server and Wine's own services).
wine_ticks() {
  total=0
  for p in /proc/[0-9]*; do
    { tr "\\0" "\\n" <"$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" || continue
    total=$((total + $(ticks "${p#/proc/}")))
  done
  echo $total
}

# One run: its frames a second and the seconds a frame of each party, in milliseconds.
measure() {
  name=$1
  shift
  x0=$(ticks $xvfb) w0=$(ticks $wm) o0=$(wine_ticks)
  /usr/bin/time -f "%U %S" -o "$dir/$name.time" "$root/cmake/wine-run" "$bin/tarnwick_demo.exe" --frames "$frames" \
    --frame-speed 0 --still --snapshot-every 100000 --out "$dir/$name" "$@" >"$dir/$name.log" 2>&1
  x1=$(ticks $xvfb) w1=$(ticks $wm) o1=$(wine_ticks)
  fps=$(tr -d '\r' <"$dir/$name.log" | sed -n 's/.*: \([0-9.]*\) frames per second.*/\1/p')
  copies=$(tr -d '\r' <"$dir/$name.log" | sed -n 's/.* in \([0-9.]*\) copies to the window per frame.*/\1/p')
  own=$(awk '{print $1 + $2}' "$dir/$name.time")
  shown=$(tr -d '\r' <"$dir/$name.log" | grep -q "^live window open" && echo "in the real window" || echo "into memory")
  awk -v n="$shown" -v f="$frames" -v fps="$fps" -v c="$copies" -v own="$own" -v x=$((x1 - x0)) -v w=$((w1 - w0)) \
      -v o=$((o1 - o0)) -v t="$tick" 'BEGIN {
    printf "%-18s %6.1f fps  %5.2f copies  ms a frame: %6.2f wall, %6.2f demo CPU, %5.2f X server, %5.2f window manager, %5.2f Wine others\n",
           n, fps, c, 1000 / fps, own * 1000 / f, x * 1000 / t / f, w * 1000 / t / f, o * 1000 / t / f }'
}

"$root/cmake/wine-run" "$bin/tarnwick_demo.exe" --frames 2 --no-window --out "$dir/warm" >/dev/null 2>&1
measure memory --no-window
measure window
measure memory --no-window
measure window
"$root/cmake/wine-run" "$bin/present_bench.exe" --rounds "${ROUNDS:-40}" | tr -d '\r'
