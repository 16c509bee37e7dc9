#!/usr/bin/env bash
# Plays a tracker script against the real game over UDP and checks the saved progress.
# Usage: play.sh MESARION MESARION_TUIO SCRIPT EXPECTATIONS
#   EXPECTATIONS: lines of "SQL|expected value" run on the database (settings.db rows
#   are reached with "settings:KEY|value"), or "log:REGEX" for a line the game must log
#   and "nolog:REGEX" for one it must not, or "scenes:NAME NAME ..." for exactly the scenes
#   it opened, in order.
#   E2E_GAME_ARGS: more options for the game, split on spaces.
set -euo pipefail
game=$1 tracker=$2 script=$3 expectations=$4
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

# A port of our own, so parallel runs and a running game do not meet.
port=$(( 20000 + (RANDOM % 20000) ))
# shellcheck disable=SC2086
"$game" --headless --data-dir "$data" --tuio-port "$port" --seconds "${E2E_SECONDS:-22}" ${E2E_GAME_ARGS:-} \
  >"$data/game.log" 2>&1 &
game_pid=$!
sleep 0.5
"$tracker" play "$script" --port "$port" --quiet
wait "$game_pid" || { echo "the game failed:"; cat "$data/game.log"; exit 1; }

failed=0
while IFS='|' read -r query expected; do
  [ -z "$query" ] && continue
  if [[ $query == scenes:* ]]; then
    opened=$(sed -n 's/.*\] Escena [0-9]*: \(.*\)$/\1/p' "$data/game.log" | tr '\n' ' ' | sed 's/ $//')
    if [ "$opened" != "${query#scenes:}" ]; then
      echo "FAIL: scenes opened '$opened', expected '${query#scenes:}'"
      failed=1
    else
      echo "ok: scenes $opened"
    fi
    continue
  fi
  if [[ $query == log:* || $query == nolog:* ]]; then
    pattern=${query#*log:}
    if grep -Eq -- "$pattern" "$data/game.log"; then found=yes; else found=no; fi
    if [[ ($query == log:* && $found == no) || ($query == nolog:* && $found == yes) ]]; then
      echo "FAIL: $query (found in the game's log: $found)"
      failed=1
    else
      echo "ok: $query"
    fi
    continue
  fi
  if [[ $query == settings:* ]]; then
    key=${query#settings:}
    actual=$(sqlite3 "$data/settings.db" "SELECT value FROM settings WHERE key = '$key'")
  else
    actual=$(sqlite3 "$data/Mesarion.db" "$query")
  fi
  if [ "$actual" != "$expected" ]; then
    echo "FAIL: $query -> '$actual', expected '$expected'"
    failed=1
  else
    echo "ok: $query -> $actual"
  fi
done <"$expectations"
if [ "$failed" -ne 0 ]; then
  echo "--- game log"; cat "$data/game.log"
fi
exit "$failed"
