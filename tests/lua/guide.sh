#!/bin/sh
# Every code block of the guide for game writers runs as it stands, so that it never goes stale. A
# ```lua block runs alone and must end by itself; the blocks marked <!-- game --> are the steps of one
# file, each run with all the steps before it and the block marked <!-- game: run -->, which the file
# ends with. A ```text block after a Lua block (before the next one) is what that program prints.
# Every program must exit with status 0 and give everything back; no other kind of fenced block is allowed.
# usage: guide.sh PLAY GUIDE EXAMPLES
set -u
play=$1 guide=$2 examples=$3
. "$(dirname "$0")/../support/checks.sh"

# Splits the guide into $dir/N.lua (with $dir/N.kind: alone, game or run, and its line) and $dir/N.out.
awk -v dir="$dir" '
  /^<!-- game -->$/ { mark = "game"; next }
  /^<!-- game: run -->$/ { mark = "run"; next }
  inside != "" && /^```$/ { close(file); inside = ""; next }
  inside != "" { print > file; next }
  /^```lua$/ {
    n++; kind = mark == "" ? "alone" : mark; mark = ""
    file = dir "/" n ".lua"; inside = "lua"; printf "" > file
    print kind " " NR > (dir "/" n ".kind"); close(dir "/" n ".kind")
    next
  }
  /^```text$/ {
    if (n == 0 || said[n]) print "line " NR ": a text block with no Lua block of its own before it" > (dir "/errors")
    said[n] = 1; file = dir "/" n ".out"; inside = "text"; printf "" > file
    next
  }
  /^```/ { print "line " NR ": a fenced block that is neither lua nor text: " $0 > (dir "/errors"); next }
' "$guide"
[ -s "$dir/errors" ] && { cat "$dir/errors"; fail "the guide's blocks"; }
count=$(ls "$dir"/*.lua 2>/dev/null | wc -l)
[ "$count" -gt 0 ] || fail "no Lua blocks in the guide"
run_block=$(grep -l "^run " "$dir"/*.kind | sed 's/\.kind$//')
[ "$(echo "$run_block" | grep -c .)" = 1 ] || { fail "the guide has not exactly one block marked <!-- game: run -->"; exit 1; }

# All in parallel, as they mostly wait for their frames, in a folder where examples/ is found as from
# the repository's top and whatever they write is thrown away.
mkdir "$dir/work"
ln -s "$examples" "$dir/work/examples"
n=1 steps=""
while [ $n -le "$count" ]; do
  read -r kind line <"$dir/$n.kind"
  program="$dir/program-$n.lua"
  case $kind in
    alone) cp "$dir/$n.lua" "$program" ;;
    game)
      steps="$steps $dir/$n.lua"
      # shellcheck disable=SC2086
      cat $steps "$run_block.lua" >"$program" ;;
    run) n=$((n + 1)); continue ;;
  esac
  echo "$kind $line" >"$dir/program-$n.kind"
  # A step of the game may need --frames to end; a block that runs alone must end by itself.
  (cd "$dir/work" && "$play" --no-window --frames 500 "$program" >"$dir/program-$n.stdout" 2>"$dir/program-$n.stderr"
   echo $? >"$dir/program-$n.status") &
  n=$((n + 1))
done
wait

for status in "$dir"/program-*.status; do
  p=${status%.status}
  n=${p##*-}
  read -r kind line <"$p.kind"
  where="the $kind block at line $line"
  [ "$(cat "$status")" = 0 ] || { cat "$p.stdout" "$p.stderr"; fail "$where exited with $(cat "$status")"; continue; }
  [ -s "$p.stderr" ] && { cat "$p.stderr"; fail "$where wrote errors"; }
  if [ "$kind" = alone ] && grep -q "^Run stopped after" "$p.stdout"; then fail "$where does not end by itself"; fi
  if [ -f "$dir/$n.out" ] && ! diff -u "$dir/$n.out" "$p.stdout"; then fail "$where does not print what the guide says"; fi
done

finish "the guide's $count blocks run, end cleanly and print what it says"
