#!/bin/sh
# Flat memory in our own long-running programs: the peak resident memory that the demo (in its
# long-run variety) and the scripting host's soak script report of themselves after 60 000 frames
# is within a few MB of their peak after 2000.
# usage: flat_memory.sh DEMO PLAY SOAK_SCRIPT
set -u
demo=$1 play=$2 script=$3
. "$(dirname "$0")/../support/checks.sh"
# The demo's contact sheet keeps at most 33 quarter-size frames (2.5 MB), which the short run has
# not all taken yet; the allocator's free lists account for the rest.
slack=4096

# peak NAME FRAMES: the peak in kB, from the program's last words about its memory
peak() {
  case $1 in
    demo) "$demo" --soak --frames "$2" --frame-speed 0 --no-window --snapshot-every 500 --out "$dir/demo$2" >"$dir/$1$2.log" 2>&1
          sed -n 's/^memory: \([0-9]*\) kB resident at the most$/\1/p' "$dir/$1$2.log" ;;
    lua)  "$play" --no-window "$script" --frames "$2" >"$dir/$1$2.log" 2>&1
          sed -n 's/^[0-9]* frames: peak memory \([0-9]*\) kB$/\1/p' "$dir/$1$2.log" ;;
  esac
}

for name in demo lua; do
  short=$(peak $name 2000)
  long=$(peak $name 60000)
  if [ -z "$short" ] || [ -z "$long" ]; then
    cat "$dir/${name}2000.log" "$dir/${name}60000.log"
    fail "$name: no peak memory in its output"
    continue
  fi
  echo "$name: peak $short kB after 2000 frames, $long kB after 60000"
  [ "$long" -le $((short + slack)) ] || fail "$name: $long kB after 60000 frames is more than $slack kB above $short kB after 2000"
done
finish "both peaks stay within $slack kB"
