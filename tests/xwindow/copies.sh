#!/bin/sh
# The host's record of the copies into the real window: where the display driver collects their
# bounds (Wine drawing the window on the X server's side) it equals the memory window's for the same
# frames; where it keeps them to itself (Wine's default, client-side window surfaces) each copy is
# what it changed, which lies inside the memory window's copy of the same number.
# usage: copies.sh WINE_RUN DRIVER.exe NATIVE_DRIVER
run=$1 driver=$2 native=$3
. "$(dirname "$0")/xwindow.sh"

frames=60
"$native" --memory --move --frame-speed 0 --frames $frames --copies "$dir/memory.copies" >"$dir/memory.log" 2>&1 ||
  fail "the memory run"
[ "$(wc -l <"$dir/memory.copies")" -gt $frames ] || fail "the memory run recorded $(wc -l <"$dir/memory.copies") copies in $frames frames"

# Wine reads the drawing's side per program: a copy of the driver under a name of its own draws on the server's.
mkdir "$dir/server"
cp "$driver" "$dir/server/server_side_window.exe"
cp "$(dirname "$driver")/Tarnwick.dll" "$dir/server/"
wine reg add 'HKCU\Software\Wine\AppDefaults\server_side_window.exe\X11 Driver' /v ClientSideGraphics /t REG_SZ /d N /f \
  </dev/null >/dev/null 2>&1 || fail "the Wine setting for the server-side run"

for side in server client; do
  exe=$driver
  [ $side = server ] && exe="$dir/server/server_side_window.exe"
  start $side "$exe" --title "copies $side side" --move --frame-speed 0 --frames $frames --copies "$dir/$side.copies"
  finish $pid || fail "the $side-side run exited with $?"
  grep -q "^window real" "$dir/$side.log" || fail "no real window in the $side-side run"
done

cmp -s "$dir/memory.copies" "$dir/server.copies" ||
  fail "the server-side record differs from the memory window's: $(diff "$dir/memory.copies" "$dir/server.copies" | head -4)"
echo "server side: the $(wc -l <"$dir/server.copies") copies recorded equal the memory window's"

# Every frame moves a sprite, so every frame changes pixels: a copy recorded for each, inside its memory copy.
awk -v frames=$frames '
  NR == FNR { l[$1] = $2; t[$1] = $3; r[$1] = $2 + $4; b[$1] = $3 + $5; next }
  !($1 in l) || $2 < l[$1] || $3 < t[$1] || $2 + $4 > r[$1] || $3 + $5 > b[$1] { print "copy " $0 " lies outside the memory copy"; bad = 1; exit }
  { n++ }
  END { if (!bad && n < frames) { print n + 0 " copies recorded in " frames " frames"; bad = 1 } exit bad }
' "$dir/memory.copies" "$dir/client.copies" >"$dir/check" || fail "client side: $(cat "$dir/check")"
echo "client side: $(wc -l <"$dir/client.copies") copies recorded, each inside the memory window's"
