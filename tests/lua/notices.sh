#!/bin/sh
# What the scripting host tells a program on standard error, worded alike on both builds: no live
# window without a display, an --overlay that shows nothing, and a surface too large for memory.
# usage: notices.sh NATIVE_PLAY [WINDOWS_PLAY WINE_RUN]
set -u
native=$1 windows=${2:-} wine=${3:-}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
cat >"$dir/notices.lua" <<'LUA'
local large = SpriteSurface{Width = 32767, Height = 32767, Depth = 32}
local small = SpriteSurface{Left = 0, Top = 0, Width = 64, Height = 64, Depth = 32}
large:Update() large:Update() small:Update()
print(host.surfaceOK(large), host.surfaceOK(small))
LUA
cat >"$dir/want.err" <<'TEXT'
tarnwick_play: no live window: keys come from the script
tarnwick_play: --overlay shows nothing without a live window
tarnwick_play: warning: the SpriteSurface opened at notices.lua:3 shows nothing: its buffers for 32767 x 32767 at Depth 32 (6392 MB) could not be made
TEXT
printf 'false\ttrue\n' >"$dir/want.out"
check() {  # NAME COMMAND...
  name=$1
  shift
  (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY "$@" --overlay notices.lua >"$name.raw.out" 2>"$name.raw.err") ||
    { cat "$dir/$name.raw.out" "$dir/$name.raw.err"; echo "FAILED: $name exited with an error"; failed=1; return; }
  tr -d '\r' <"$dir/$name.raw.out" >"$dir/$name.out"
  tr -d '\r' <"$dir/$name.raw.err" >"$dir/$name.err"
  diff -u "$dir/want.err" "$dir/$name.err" || { echo "FAILED: $name's standard error"; failed=1; }
  diff -u "$dir/want.out" "$dir/$name.out" || { echo "FAILED: $name's standard output"; failed=1; }
}
check native "$native"
[ -n "$windows" ] && check windows "$wine" "$windows"
[ $failed -eq 0 ] && echo "the notices are the same lines on standard error${windows:+, natively and under Wine}"
exit $failed
