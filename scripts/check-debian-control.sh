#!/usr/bin/env bash
# debian/ agrees with the rest of the tree: what the packages build with and
# depend on is the `game` list of scripts/install-deps.sh (and, to build, what the
# school server is built against), each package of those lists is in one of the
# two, and the changelog's version is project()'s.
#   scripts/check-debian-control.sh [SOURCE_DIR]
set -euo pipefail
source_dir=${1:-$(cd "$(dirname "$0")/.." && pwd)}
control="$source_dir/debian/control"
problems=0
fail() {
  echo "debian/control: $*" >&2
  problems=$((problems + 1))
}

# The package names of one field of the paragraph that starts with `first`,
# one a line: no versions, architectures, build profiles or substitutions.
field() {
  local first=$1 name=$2
  awk -v first="$first" -v name="$name" '
    /^#/ { next }
    /^$/ { inside = 0; taking = 0; next }
    index($0, first) == 1 { inside = 1 }
    inside && /^[^ \t]/ { taking = index($0, name ":") == 1; if (taking) sub("^" name ":", "") }
    inside && taking { print }
  ' "$control" | tr ',|' '\n\n' | sed -e 's/([^)]*)//g' -e 's/\[[^]]*\]//g' -e 's/<[^>]*>//g' -e 's/[[:space:]]//g' |
    grep -v -e '^$' -e '^\${' || true
}

mapfile -t game < <(bash "$source_dir/scripts/install-deps.sh" --list game)
mapfile -t school < <(bash "$source_dir/scripts/install-deps.sh" --list school-build)
mapfile -t build < <(field "Source: mesarion" Build-Depends)
mapfile -t run < <(field "Package: mesarion" Depends)
# What every Debian package build has (build-essential brings make) or needs not
# (git only fetches the source), and what debian/ itself adds.
given=(build-essential make git)
own=(debhelper-compat mesarion-data)

in_list() {
  local wanted=$1
  shift
  local item
  for item in "$@"; do [ "$item" = "$wanted" ] && return 0; done
  return 1
}

[ ${#build[@]} -gt 0 ] || fail "no Build-Depends found"
[ ${#run[@]} -gt 0 ] || fail "no Depends of mesarion found"
for pkg in "${build[@]}" "${run[@]}"; do
  in_list "$pkg" "${own[@]}" && continue
  in_list "$pkg" "${game[@]}" "${school[@]}" || fail "$pkg is not in the game or school-build list of scripts/install-deps.sh"
done
for pkg in "${school[@]}"; do
  in_list "$pkg" "${build[@]}" || fail "$pkg of install-deps.sh school-build is not in Build-Depends"
done
for pkg in "${game[@]}"; do
  in_list "$pkg" "${given[@]}" "${build[@]}" "${run[@]}" ||
    fail "$pkg of install-deps.sh game is in neither Build-Depends nor the Depends of mesarion"
done
for pkg in "${given[@]}"; do
  in_list "$pkg" "${build[@]}" && fail "$pkg need not be in Build-Depends (lintian refuses build-essential)"
done

project=$(sed -n 's/^project(mesarion VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
changelog=$(sed -n '1s/^mesarion (\([^)]*\)).*/\1/p' "$source_dir/debian/changelog")
[ "${changelog%%-*}" = "$project" ] ||
  { echo "debian/changelog: version $changelog, but project() says $project" >&2; problems=$((problems + 1)); }

[ $problems -eq 0 ] || exit 1
echo "debian/control agrees with install-deps.sh game (${#build[@]} to build, ${#run[@]} to run)"
