#!/usr/bin/env bash
# Installs the Debian packages that are missing, only those. Quiet when everything is
# already there.
#   scripts/install-deps.sh game    what building and playing the game needs
#   scripts/install-deps.sh tests   that, and what the tests and the fuzzing need
#   scripts/install-deps.sh bench   that, and what the benchmarks need
#   scripts/install-deps.sh         everything (the same as `all`)
#   scripts/install-deps.sh --list game   the packages of a list, one a line, installing nothing
#   scripts/install-deps.sh --list school-build   what the school server builds against (its package's Build-Depends)
set -euo pipefail

list_only=false
if [ "${1:-}" = --list ]; then
  list_only=true
  shift
fi

game=(
  build-essential cmake make pkg-config git
  libsqlite3-dev sqlite3
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev librsvg2-common
  nlohmann-json3-dev libcli11-dev libspdlog-dev libfmt-dev
  libfontconfig-dev fonts-dejavu-core
  libespeak-ng-dev espeak-ng-data
  libinih-dev gettext
  libutf8proc-dev
  # A school's table talks to the school's server over HTTP, and finds it through Avahi.
  libcpp-httplib-dev libavahi-client-dev
  # The camera over a desk as the table: capture, detection, the printed mat.
  libapriltag-dev libcairo2-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
)
# The school server (built with the tests and the benchmarks, not with the game alone):
# PostgreSQL itself, which its tests start, and what the server is built against.
# What the server is built against is also what its Debian package builds with.
school_build=(libpq-dev libsodium-dev libssl-dev libkainjow-mustache-dev)
school=(postgresql "${school_build[@]}")
# Independent OSC peers, and a virtual display for what needs a window: the tests
# and the benchmarks both use them.
peers=(liblo-dev liboscpack-dev)
display=(xvfb xauth libgl1-mesa-dri)
# The tests also check the installed desktop files with the tools a distribution uses,
# and open the teacher's pages in a headless browser.
tests=(
  libgtest-dev libgmock-dev googletest
  "${peers[@]}" "${display[@]}"
  clang-14 libclang-rt-14-dev clang-format-14
  appstream desktop-file-utils man-db
  # Every packaged text is read by the Spanish spell checker.
  hunspell hunspell-es
  "${school[@]}"
  chromium chromium-driver python3-selenium openssl
)
# The live game's benchmark runs under a virtual display when there is none; the
# sound check's file is measured beside espeak-ng's own program.
bench=(libbenchmark-dev "${peers[@]}" "${display[@]}" espeak-ng "${school[@]}")

case "${1:-all}" in
  game) packages=("${game[@]}") ;;
  school-build) packages=("${school_build[@]}") ;;
  tests) packages=("${game[@]}" "${tests[@]}") ;;
  bench) packages=("${game[@]}" "${bench[@]}") ;;
  all) packages=("${game[@]}" "${tests[@]}" "${bench[@]}") ;;
  *)
    echo "usage: $0 [--list] [game|tests|bench|all|school-build]" >&2
    exit 2
    ;;
esac

# A package both lists need is looked at once.
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | awk '!seen[$0]++')
if $list_only; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for pkg in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$pkg")
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
