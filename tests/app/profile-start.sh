#!/bin/bash
# The game started without --profile on a data folder: with two children's
# profiles it opens the profile screen and makes no main profile; with one it
# plays that one, in its own folder.
set -euo pipefail
game="$1"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

mkdir -p "$data/perfiles/ana" "$data/perfiles/beto"
"$game" --data-dir "$data" --headless --seconds 0.2 --mute >/dev/null 2>&1
grep -q "Escena 6: perfiles" "$data/mesarion.log" || { echo "no profile screen"; cat "$data/mesarion.log"; exit 1; }
[ ! -e "$data/settings.db" ] || { echo "the main profile was made"; exit 1; }

rm -rf "$data/perfiles/beto" "$data/mesarion.log" "$data/perfiles/ana/settings.db"
"$game" --data-dir "$data" --headless --seconds 0.2 --mute >/dev/null 2>&1
grep -q "Escena 0: menu" "$data/mesarion.log" || { echo "not the menu"; cat "$data/mesarion.log"; exit 1; }
[ -e "$data/perfiles/ana/settings.db" ] || { echo "ana's settings are not in her folder"; exit 1; }
[ ! -e "$data/settings.db" ] || { echo "the main profile was made"; exit 1; }

if "$game" --data-dir "$data" --profile ../fuera --headless --seconds 0.1 >/dev/null 2>&1; then
  echo "a profile name with a path was taken"; exit 1
fi
[ ! -e "$data/fuera" ] || { echo "a folder outside perfiles was made"; exit 1; }
echo "1 passed, 0 failed"
