#!/usr/bin/env bash
# The game as a teacher installs it, away from the build tree.
#   installed-game.sh run BUILD_DIR       install with DESTDIR, move the tree elsewhere, and
#                                         start it from its bin folder, from PATH and as the
#                                         desktop entry says, with no way back to the build tree
#   installed-game.sh validate BUILD_DIR  check the installed metainfo, desktop entry and man
#                                         pages with the tools a distribution uses (each one
#                                         only when it is installed)
set -euo pipefail
mode=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

DESTDIR="$work/stage" cmake --install "$build" --prefix /usr/local >"$work/install.log" ||
  fail "cmake --install: $(cat "$work/install.log")"
# Somewhere the build never named: the prefix itself moves.
mv "$work/stage/usr/local" "$work/moved"
prefix="$work/moved"
app_id=io.github.mesarion.Mesarion
desktop="$prefix/share/applications/$app_id.desktop"

if [ "$mode" = validate ]; then
  checked=0
  metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
  [ -f "$metainfo" ] || fail "no metainfo named $app_id.metainfo.xml"
  [ -f "$desktop" ] || fail "no desktop entry named after the component: $app_id.desktop"
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo launches another desktop entry"
  # Every program installed is one the metainfo provides, and has its manual.
  pages=()
  for program in "$prefix"/bin/*; do
    name=$(basename "$program")
    # The school server is a service of its own, not a part of the desktop game.
    if [ "$name" != mesarion-escuela ]; then
      grep -q "<binary>$name</binary>" "$metainfo" || fail "the metainfo does not provide $name"
    fi
    page=$(ls "$prefix"/share/man/man[168]/"$name".[168] 2>/dev/null | head -n 1)
    [ -n "$page" ] || fail "$name has no man page"
    pages+=("$page")
  done
  # One main category, as the desktop menu specification asks.
  main=$(sed -n 's/^Categories=//p' "$desktop" | tr ';' '\n' |
    grep -c -x -E 'AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility' || true)
  [ "$main" = 1 ] || fail "the desktop entry has $main main categories"
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net --strict "$metainfo" || fail "appstreamcli validate --strict"
    checked=$((checked + 1))
  fi
  if command -v desktop-file-validate >/dev/null; then
    # Hints and warnings fail too: the checker says nothing of a good entry.
    said=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $said"
    [ -z "$said" ] || fail "desktop-file-validate: $said"
    checked=$((checked + 1))
  fi
  if command -v man >/dev/null; then
    for page in "${pages[@]}"; do
      warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l $page"
      [ -z "$warnings" ] || fail "man -l $page: $warnings"
      MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "NAME" || fail "man -l $page shows no NAME"
    done
    checked=$((checked + 1))
  fi
  [ -f "$prefix/share/icons/hicolor/scalable/apps/mesarion.svg" ] || fail "no scalable icon"
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  size=$(od -An -tu1 -j16 -N8 "$prefix/share/icons/hicolor/256x256/apps/mesarion.png" | tr -s ' ')
  [ "$size" = " 0 0 1 0 0 0 1 0" ] || fail "the 256 px icon is not 256 by 256: $size"
  echo "validated with $checked tool(s)"
  exit 0
fi

program="$prefix/bin/mesarion"
[ -x "$program" ] || fail "no installed program"
# The installed program holds no way back to the build tree: neither its assets nor
# its translations. (A sanitizer build also names its sources for its reports.)
for folder in game-assets locale; do
  if grep -a -q -F "$(cd "$build" && pwd)/$folder" "$program"; then fail "the installed program names $build/$folder"; fi
done

run_game() {
  # A clean environment: no MESARION_ASSETS, a home of its own, the working folder
  # far from the build tree.
  (cd / && env -i HOME="$work/home" PATH="$prefix/bin:/usr/bin:/bin" LANG=C "$@" \
    --headless --seconds 0.3 --data-dir "$work/data" --tuio-port 39517) >"$work/out.log" 2>&1 ||
    fail "$* did not run: $(cat "$work/out.log")"
  grep -q -F "Assets: $prefix/share/mesarion/assets" "$work/out.log" ||
    fail "$* did not take the installed assets: $(cat "$work/out.log")"
  grep -q "Escena 0: menu" "$work/out.log" || fail "$* did not start the first scene: $(cat "$work/out.log")"
}

run_game "$program"
run_game mesarion
# As the desktop entry starts it.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
# shellcheck disable=SC2086
run_game $exec_line

# The Spanish messages come from beside the program too.
version=$(cd / && env -i PATH="$prefix/bin:/usr/bin:/bin" LANG=es_ES.UTF-8 mesarion --version)
echo "$version" | grep -q "^mesarion [0-9]" || fail "no version: $version"
echo "$version" | grep -q "Licencia GPL-3.0-or-later" || fail "no Spanish licence line: $version"
echo "installed game runs from $prefix"
