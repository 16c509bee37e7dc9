#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the game need,
# only when one of them is missing. Quiet when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake make pkg-config git
  libsqlite3-dev sqlite3
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev librsvg2-common
  nlohmann-json3-dev libcli11-dev libspdlog-dev libfmt-dev
  libfontconfig-dev fonts-dejavu-core
  libespeak-ng-dev espeak-ng-data
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  liblo-dev liboscpack-dev
  xvfb xauth libgl1-mesa-dri
  clang-14 libclang-rt-14-dev
)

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
