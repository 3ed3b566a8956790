#!/bin/sh
# The Windows demo under Wine and the native demo, with the same scripted input at FrameSpeed 0 so
# that no frame depends on the clock, write the same pictures, pixel for pixel.
# usage: matches_native.sh NATIVE_BIN WINDOWS_DEMO WINE_RUN
set -u
native=$1 windows=$2 wine=$3
demo="$native/tarnwick_demo" diff="$native/picture_diff"
for tool in "$demo" "$diff"; do
  [ -x "$tool" ] || { echo "FAILED: no $tool: build the native configuration first (scripts/build native)"; exit 1; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
args="--frame-speed 0 --no-window"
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
[ $count -eq 17 ] || { echo "FAILED: only $count pictures compared"; failed=1; }
[ $failed -eq 0 ] && echo "$count pictures of the Windows demo under Wine equal the native ones"
exit $failed
