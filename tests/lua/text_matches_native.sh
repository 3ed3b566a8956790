#!/bin/sh
# Text drawn by the Windows scripting host under Wine holds the native one's pixels exactly, and
# both measure it alike.
# usage: text_matches_native.sh NATIVE_PLAY WINDOWS_PLAY PICTURE_DIFF SCENE WINE_RUN
set -u
native=$1 windows=$2 diff=$3 scene=$4 wine=$5
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$native" --no-window "$scene" "$dir/native.png" >"$dir/native.log" 2>&1 || { cat "$dir/native.log"; echo "FAILED: the native scene"; exit 1; }
"$wine" "$windows" --no-window "$scene" "$dir/windows.png" >"$dir/windows.raw" 2>&1 ||
  { cat "$dir/windows.raw"; echo "FAILED: the scene under Wine"; exit 1; }
tr -d '\r' <"$dir/windows.raw" >"$dir/windows.log"
cmp -s "$dir/native.log" "$dir/windows.log" || { diff "$dir/native.log" "$dir/windows.log"; echo "FAILED: the boxes differ"; exit 1; }
"$diff" "$dir/native.png" "$dir/windows.png" || { echo "FAILED: the text's pixels differ"; exit 1; }
echo "the text under Wine holds the native pixels exactly, and measures alike"
