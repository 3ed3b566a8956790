#!/bin/sh
# The Windows demo under Wine and the native demo, with the same scripted input at FrameSpeed 0 so
# that no frame depends on the clock, write the same pictures, pixel for pixel, and the Windows
# demo's debugger output holds nothing but the game's own news (no drawing failure).
# usage: matches_native.sh NATIVE_BIN WINDOWS_DEMO WINE_RUN [PICTURES DEMO_OPTION...]
# PICTURES (default 17) is how many pictures the options make the demo write.
set -u
native=$1 windows=$2 wine=$3
shift 3
pictures=${1:-17}
[ $# -gt 0 ] && shift
demo="$native/tarnwick_demo" diff="$native/picture_diff"
for tool in "$demo" "$diff"; do
  [ -x "$tool" ] || { echo "FAILED: no $tool: build the native configuration first (scripts/build native)"; exit 1; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
args="--frame-speed 0 --no-window $*"
"$demo" $args --out "$dir/native" >"$dir/native.log" 2>&1 || { cat "$dir/native.log"; echo "FAILED: the native demo"; exit 1; }
"$wine" "$windows" $args --out "$dir/windows" >"$dir/windows.log" 2>&1 ||
  { cat "$dir/windows.log"; echo "FAILED: the Windows demo under Wine"; exit 1; }
failed=0
(cd "$dir/native" && ls) >"$dir/native.files"
(cd "$dir/windows" && ls) >"$dir/windows.files"
cmp -s "$dir/native.files" "$dir/windows.files" ||
  { diff "$dir/native.files" "$dir/windows.files"; echo "FAILED: the two runs wrote different files"; failed=1; }
count=0
for f in $(cat "$dir/native.files"); do
  [ -f "$dir/windows/$f" ] || continue
  "$diff" "$dir/native/$f" "$dir/windows/$f" || { echo "FAILED: $f differs"; failed=1; }
  count=$((count + 1))
done
[ $count -eq "$pictures" ] || { echo "FAILED: $count pictures compared, not $pictures"; failed=1; }
# The demo prints every line of the debugger output; Quorlin's news of a frame begins "frame N: ".
if grep "^debugger: " "$dir/windows.log" | grep -v "^debugger: frame [0-9]*: " >"$dir/other.lines"; then
  head -5 "$dir/other.lines"
  echo "FAILED: $(wc -l <"$dir/other.lines") lines of the Windows demo's debugger output are not the game's"
  failed=1
fi
[ $failed -eq 0 ] && echo "$count pictures of the Windows demo under Wine equal the native ones ($(grep "frames in" "$dir/windows.log" | sed 's/ in .*//'))"
exit $failed
