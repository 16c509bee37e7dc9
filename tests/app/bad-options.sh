#!/bin/bash
# The game as a script starts it: a bad option is status 2 and one line saying why,
# whether the command line finds it or the game does once the scenes are known; a
# port with a leading zero is the decimal port.
set -uo pipefail
game="$1"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
failed=0

refused() {
  local status
  "$game" "$@" --headless --seconds 0.1 --mute --data-dir "$data" >"$data/out" 2>"$data/err"
  status=$?
  if [ "$status" -ne 2 ]; then
    echo "mesarion $*: exit $status, not 2"; cat "$data/err"; failed=1
  elif ! grep -q "^mesarion: --" "$data/err"; then
    echo "mesarion $*: no line naming the option"; cat "$data/err"; failed=1
  fi
}

refused --tuio-port 0x10
refused --tuio-port +42446
refused --dwell-speed 0x1p1
refused --tuio-listen 0127.0.0.1
# Past the command line: a port of its own, as the suite runs other games beside it.
refused --scene 99 --tuio-port 39519
refused --level 99999
refused --fps 0

# Read as octal, 031337 would be port 13023.
"$game" --tuio-port 031337 --headless --seconds 0.1 --mute --data-dir "$data" >/dev/null 2>&1 ||
  { echo "--tuio-port 031337 did not start"; failed=1; }
grep -q "127.0.0.1:31337\." "$data/mesarion.log" ||
  { echo "--tuio-port 031337 is not port 31337"; grep -i listening "$data/mesarion.log"; failed=1; }

[ "$failed" -eq 0 ] && echo "1 passed, 0 failed"
exit "$failed"
