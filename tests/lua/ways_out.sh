#!/bin/sh
# Every run has a way out: --frames and --seconds stop an endless Run, which then returns to the script,
# and Ctrl-C ends one (or endless Lua code) with the error "interrupted", status 130, all given back.
# usage: ways_out.sh PLAY
set -u
play=$1
. "$(dirname "$0")/../support/checks.sh"
balanced() { ! grep -q "still holds\|^error: " "$1" || { cat "$1"; fail "$2 left something unbalanced"; }; }

# Two endless Runs one after the other, with no handler that could stop them: each stops at the limit.
cat >"$dir/endless.lua" <<'LUA'
local s = SpriteSurface{Width = 64, Height = 64}
s:Run()
print("after the first Run")
s:Run()
print("after the second Run, closed " .. tostring(host.isClosed(s)))
LUA
for limit in "--frames 100" "--seconds 0.2"; do
  "$play" --no-window $limit "$dir/endless.lua" >"$dir/limit.log" 2>&1
  status=$?
  [ $status -eq 0 ] || { cat "$dir/limit.log"; fail "$limit: exited with $status"; }
  balanced "$dir/limit.log" "$limit"
  [ "$(grep -c "^Run stopped after .* ($limit)$" "$dir/limit.log")" = 2 ] || { cat "$dir/limit.log"; fail "$limit: each Run did not say it stopped"; }
  grep -q "^after the second Run, closed false$" "$dir/limit.log" || { cat "$dir/limit.log"; fail "$limit: the script did not go on after each Run"; }
done
"$play" --no-window --frames 100 "$dir/endless.lua" | grep -q "^Run stopped after 100 frames (--frames 100)$" || fail "--frames 100 did not stop at 100 frames"
"$play" --no-window --frames 0 "$dir/endless.lua" >"$dir/bad.log" 2>&1
[ $? -eq 2 ] && grep -q -- "--frames takes a number from 1, not 0" "$dir/bad.log" || { cat "$dir/bad.log"; fail "--frames 0 was taken"; }

# Ctrl-C: in a Run's loop (no Lua code runs there), and in Lua code that never ends.
cat >"$dir/loop.lua" <<'LUA'
local s = SpriteSurface{Width = 64, Height = 64}
s.PaintTile = function() if not said then said = true print("running") io.stdout:flush() end end
local ok, e = pcall(function() s:Run() end)
print("Run ended, closed " .. tostring(host.isClosed(s)))
error(e, 0)
LUA
printf 'print("running") io.stdout:flush()\nlocal n = 0\nwhile true do n = n + 1 end\n' >"$dir/lua.lua"
for script in loop lua; do
  "$play" --no-window "$dir/$script.lua" >"$dir/$script.log" 2>&1 &
  pid=$!
  tries=0
  until grep -q "^running" "$dir/$script.log"; do
    kill -0 $pid 2>/dev/null || break
    tries=$((tries + 1))
    [ $tries -le 600 ] || { kill $pid; break; }
    sleep 0.1
  done
  kill -INT $pid
  wait $pid
  status=$?
  [ $status -eq 130 ] || { cat "$dir/$script.log"; fail "$script: Ctrl-C gave status $status, not 130"; }
  grep -q "interrupted" "$dir/$script.log" && grep -q "stack traceback:" "$dir/$script.log" ||
    { cat "$dir/$script.log"; fail "$script: no error \"interrupted\" with its traceback"; }
  balanced "$dir/$script.log" "$script"
done
grep -q "^Run ended, closed true$" "$dir/loop.log" || { cat "$dir/loop.log"; fail "the interrupted Run did not close its control"; }
grep -q "loop.lua:3: in function" "$dir/loop.log" || { cat "$dir/loop.log"; fail "the traceback does not reach the Run"; }
grep -q "lua.lua:3: interrupted" "$dir/lua.log" || { cat "$dir/lua.log"; fail "no place for Lua code interrupted"; }

finish "--frames and --seconds stop every Run, and Ctrl-C ends a run or Lua code with status 130, all given back"
