# Starts a private Xvfb for the X tests, sourced by them: start_xvfb FOLDER starts it on a display
# that no other server holds, sets $xvfb (its process) and exports $DISPLAY; answers 1 if it did not
# start (its messages in FOLDER/xvfb.log). The server itself picks the display and writes its number
# (-displayfd), so that tests and other programs starting servers at the same time never share one.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$1/display" 2>"$1/xvfb.log" &
  xvfb=$!
  tries=0
  while [ ! -s "$1/display" ]; do
    kill -0 "$xvfb" 2>/dev/null || { xvfb=; return 1; }
    tries=$((tries + 1))
    [ $tries -le 200 ] || { kill "$xvfb"; xvfb=; return 1; }
    sleep 0.1
  done
  DISPLAY=:$(cat "$1/display")
  export DISPLAY
}
