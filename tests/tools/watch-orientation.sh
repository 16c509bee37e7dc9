#!/usr/bin/env bash
# `mesarion-tuio watch` with a table orientation shows each marker where the tracker
# saw it and where the game puts it: a figure played into the top-left corner of an
# upside-down table shows at the bottom-right.
#   watch-orientation.sh MESARION_TUIO
set -euo pipefail
tool=$1
work=$(mktemp -d)
watcher=
cleanup() {
  [ -n "$watcher" ] && kill "$watcher" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
port=39613

"$tool" watch --port "$port" --seconds 60 --rotate 180 >"$work/watch.txt" &
watcher=$!
for _ in $(seq 200); do
  grep -q "^Listening" "$work/watch.txt" 2>/dev/null && break
  sleep 0.1
done
grep -q "^Table orientation: rotate 180" "$work/watch.txt" || { cat "$work/watch.txt"; exit 1; }

printf 'at 0.1 place 3 0.1 0.2\nat 0.4 end\n' >"$work/script.txt"
"$tool" play "$work/script.txt" --port "$port" --quiet
expected="add    marker 3 (session 1) at 0.100 0.200, 0 degrees -> game 0.900 0.800, 180 degrees"
for _ in $(seq 200); do
  grep -q -F "$expected" "$work/watch.txt" && exit 0
  sleep 0.1
done
echo "expected: $expected" >&2
cat "$work/watch.txt" >&2
exit 1
