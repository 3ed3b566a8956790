#!/bin/sh
# The demo end to end, without a window and with no frame paced by the clock: it plays, gives every
# reference back, writes a snapshot every 30th frame and the contact sheet that docs/ shows, and
# fails clearly when a plug-in cannot be loaded.
# usage: plays.sh DEMO PICTURE_DIFF DOCS_CONTACT_SHEET
set -u
demo=$1 diff=$2 docs=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

"$demo" --frame-speed 0 --no-window --out "$dir/out" >"$dir/log" 2>&1
status=$?
[ $status -eq 0 ] || { cat "$dir/log"; fail "the demo exited with $status"; }
for line in "^480 frames in" "^collisions: [1-9][0-9]* events; [1-9][0-9]* contacts begun: [1-9]" \
            "^sprites: [1-9][0-9]* at the start, [1-9][0-9]* at the end; [1-9][0-9]* made and [1-9][0-9]* closed" \
            "^screen: [0-9.]* of the view's 20 cells presented per frame" "^debugger: frame [0-9]*: " \
            "^debugger output: [1-9][0-9]* lines"; do
  grep -q "$line" "$dir/log" || fail "no line like '$line' in the demo's output"
done
count=$(ls "$dir/out" | grep -c '^frame-[0-9]*\.png$')
[ "$count" -eq 16 ] || fail "$count snapshots of 480 frames, not 16"
[ -f "$dir/out/frame-0480.png" ] || fail "no snapshot of frame 480"
# The copy under docs/ is the sheet of this very run: the default frames, at any FrameSpeed.
"$diff" "$dir/out/contact-sheet.png" "$docs" ||
  fail "docs/contact-sheet.png is not what the demo makes; copy $dir/out/contact-sheet.png there (kept)" 
[ $failed -eq 0 ] || trap - EXIT

"$demo" --no-window --plugins "$dir/nowhere" --out "$dir/none" >"$dir/missing.log" 2>&1
status=$?
[ $status -ne 0 ] || fail "the demo succeeded without its plug-ins"
grep -q "the tarnwick plug-in could not be loaded: .*nowhere" "$dir/missing.log" ||
  { cat "$dir/missing.log"; fail "no clear message for a plug-in that cannot be loaded"; }
[ ! -e "$dir/none" ] || fail "the demo wrote pictures without its plug-ins"

[ $failed -eq 0 ] && echo "the demo plays, and its contact sheet is the one in docs/"
exit $failed
