# The X side of the real-window tests, sourced by them: a private Xvfb with a window manager, a Wine
# prefix of their own, and the user's hands (xdotool, wmctrl), with waits that poll under time limits.
# Register each test with RESOURCE_LOCK xwindow: the tests share the prefix, and in Wine a desktop's
# button and key state is shared by every program of a prefix.
# Before sourcing: $run (cmake/wine-run). Wine writes its lines with CR LF: match them without "$". Sets $dir (a temporary folder), $DISPLAY and $WINEPREFIX.
set -u
for tool in Xvfb xdpyinfo xprop openbox xdotool wmctrl xwininfo import compare xlogo wine wineserver; do
  command -v $tool >/dev/null || { echo "FAILED: no $tool (scripts/setup installs what these tests need)"; exit 1; }
done
dir=$(mktemp -d)
xvfb= wm= pids=
export WINEPREFIX="${TMPDIR:-/tmp}/tarnwick-wine-x-$(id -u)"
export WINEDEBUG=-all
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null; done
  wineserver -k 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

fail() {
  for log in "$dir"/*.log; do [ -f "$log" ] && { echo "--- $(basename "$log")"; cat "$log"; }; done
  echo "FAILED: $*"
  exit 1
}

# Waits until the file has a line matching the pattern, while the process lives; $4 seconds at most (60).
wait_for() {
  pattern=$1 file=$2 pid=$3 limit=$((${4:-60} * 10)) tries=0
  while ! grep -q "$pattern" "$file" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended before '$pattern'"
    tries=$((tries + 1))
    [ $tries -le $limit ] || fail "no '$pattern' within $((limit / 10)) s"
    sleep 0.1
  done
}

# Waits for the program to end by itself and answers its status; 60 s at most.
finish() {
  pid=$1 tries=0
  while kill -0 "$pid" 2>/dev/null; do
    tries=$((tries + 1))
    [ $tries -le 600 ] || { kill "$pid"; fail "the program did not end"; }
    sleep 0.1
  done
  wait "$pid"
}

# The X window of the Windows window with exactly this title, once it is viewable; 30 s at most.
window_of() {
  tries=0
  while :; do
    for id in $(xdotool search --name "^$1\$" 2>/dev/null); do
      xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable" && { echo "$id"; return 0; }
    done
    tries=$((tries + 1))
    [ $tries -le 300 ] || return 1
    sleep 0.1
  done
}

# How many pixels of the window, read from the X server, differ from the picture. (xwd, not import:
# import asks for a click to choose a window when the one named has gone.)
differing() {
  timeout 20 xwd -silent -id "$1" -out "$dir/shot.xwd" 2>/dev/null || { echo "no picture"; return; }
  timeout 20 compare -metric AE "$dir/shot.xwd" "$2" null: 2>&1
}

# Waits until the window shows exactly the picture; $3 seconds at most (20). Keeps the last shot.
shows() {
  id=$1 picture=$2 limit=$((${3:-20} * 5)) tries=0
  while [ "$(differing "$id" "$picture")" != 0 ]; do
    tries=$((tries + 1))
    [ $tries -le $limit ] || return 1
    sleep 0.2
  done
}

# Starts the Windows program under Wine with its output in $dir/NAME.log; sets $pid.
start() {
  name=$1
  shift
  "$run" "$@" >"$dir/$name.log" 2>&1 &
  pid=$!
  pids="$pids $pid"
}

# Xvfb on a free display, then the window manager.
. "$(dirname "$0")/../support/start_xvfb.sh"
start_xvfb "$dir" || fail "Xvfb did not start"
openbox >"$dir/openbox.err" 2>&1 &
wm=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  tries=$((tries + 1))
  [ $tries -le 100 ] || fail "the window manager did not start"
  sleep 0.1
done

# Wine's own service processes outlive the program that started them and keep its output open:
# the server and its services are started here, with no output to lend (the first start of a
# prefix takes a while).
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
wineboot -i </dev/null >/dev/null 2>&1
