#!/usr/bin/env bash
# Installs the Debian packages the game needs. Safe to run again.
#   scripts/setup.sh play   what building and playing need (scripts/run.sh)
#   scripts/setup.sh test   that and the test tools as well (scripts/test.sh; the default)
set -euo pipefail
mode=${1:-test}
case "$mode" in
  play | test) ;;
  *) echo "usage: scripts/setup.sh [play|test]" >&2; exit 2 ;;
esac
# Building and playing: the compiler, the game's libraries and what draws its asset pack.
packages=(
  build-essential cmake ninja-build pkg-config
  libpixman-1-dev libstb-dev libfreetype-dev libpugixml-dev zlib1g-dev libpng-dev
  libdeflate-dev libsqlite3-dev libsdl2-dev libsdl2-mixer-dev libmp3lame-dev lame
  librsvg2-dev libcairo2-dev fonts-comfortaa fonts-noto-cjk openssl espeak-ng libmpg123-dev
)
# The tests besides: the test libraries, the format check, the phone bridge's JVM, the
# render tests' font, a virtual display for the window's smoke test, the browser build, and
# clang with libFuzzer for the fuzz targets.
test_packages=(
  clang-format git libgtest-dev libgmock-dev libbenchmark-dev
  openjdk-17-jdk-headless fonts-dejavu-core
  xvfb xauth xdotool
  emscripten meson tcl python3 chromium
  clang libclang-rt-14-dev
)
[ "$mode" = test ] && packages+=("${test_packages[@]}")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
fi
# npm for the emoji package: the machine's own Node.js when there is one, else Debian's.
if ! command -v npm >/dev/null; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q npm
fi
bash "$(dirname "$0")/fetch-emoji.sh"
