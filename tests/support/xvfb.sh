# A private X display for the live-window tests, sourced by them: a temporary folder ($dir), Xvfb on
# a free display ($DISPLAY), and waits with time limits. Both end with the script.
for tool in Xvfb import xwininfo; do
  command -v $tool >/dev/null || { echo "FAILED: no $tool (scripts/setup installs xvfb, imagemagick and x11-utils)"; exit 1; }
done
dir=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

# Waits until the file has a line matching the pattern, while the process lives; 60 s at most.
wait_for() {
  pattern=$1 file=$2 pid=$3 tries=0
  while ! grep -q "$pattern" "$file" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || { cat "$file"; echo "FAILED: the program ended before '$pattern'"; exit 1; }
    tries=$((tries + 1))
    [ $tries -le 600 ] || { cat "$file"; echo "FAILED: no '$pattern' within 60 s"; exit 1; }
    sleep 0.1
  done
}
# The id of the window of that title, or nothing.
window_id() { xwininfo -name "$1" 2>/dev/null | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\) .*/\1/p'; }
# How many colours the window of that title shows; 0 without one. (xwd, not import: import given a
# window that has gone waits for a click to choose another, for ever.)
window_colours() {
  id=$(window_id "$1")
  [ -n "$id" ] && timeout 20 xwd -silent -id "$id" -out "$dir/colours.xwd" 2>/dev/null &&
    convert "$dir/colours.xwd" -format %k info: 2>/dev/null || echo 0
}
# Waits until the window of that title shows more than 2 colours (a program's first frame, which
# under load may come seconds after the window opened), while the process lives; 60 s at most.
wait_drawn() {
  title=$1 file=$2 pid=$3 tries=0
  until [ "$(window_colours "$title")" -gt 2 ]; do
    kill -0 "$pid" 2>/dev/null || { cat "$file"; echo "FAILED: the program ended before its window showed a frame"; exit 1; }
    tries=$((tries + 1))
    [ $tries -le 300 ] || { cat "$file"; echo "FAILED: the window '$title' showed no frame within 60 s"; exit 1; }
    sleep 0.2
  done
}
# Waits for the program to end by itself and answers its status; 60 s at most.
finish() {
  pid=$1 tries=0
  while kill -0 "$pid" 2>/dev/null; do
    tries=$((tries + 1))
    [ $tries -le 600 ] || { kill "$pid"; echo "FAILED: the program did not end after its window closed"; exit 1; }
    sleep 0.1
  done
  wait "$pid"
}

# Waits for the program to end by itself once its window has been closed: with status 0 and a line
# of its output (the file) matching the pattern, or the test fails, saying after what ($4).
ends_cleanly() {
  pid=$1 file=$2 pattern=$3 what=$4
  finish "$pid"
  status=$?
  [ $status -eq 0 ] || { cat "$file"; echo "FAILED: the program exited with $status after $what"; exit 1; }
  grep -q "$pattern" "$file" || { cat "$file"; echo "FAILED: no line '$pattern' after $what"; exit 1; }
}

. "$(dirname "$0")/../support/start_xvfb.sh"
start_xvfb "$dir" || { cat "$dir/xvfb.log"; echo "FAILED: Xvfb did not start"; exit 1; }
