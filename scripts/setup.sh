#!/usr/bin/env bash
# Installs every Debian package the game, its tools and its tests need. Safe to run again.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang-format git
  libgtest-dev libgmock-dev libbenchmark-dev
  libpixman-1-dev libstb-dev libfreetype-dev libpugixml-dev zlib1g-dev libpng-dev
  libdeflate-dev libsqlite3-dev libsdl2-dev libsdl2-mixer-dev libmp3lame-dev lame
  openjdk-17-jdk-headless fonts-dejavu-core
  librsvg2-dev libcairo2-dev fonts-comfortaa fonts-noto-cjk openssl espeak-ng libmpg123-dev
  xvfb xauth xdotool
  emscripten meson tcl python3 chromium
)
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
