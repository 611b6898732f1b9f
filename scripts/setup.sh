#!/usr/bin/env bash
# Installs the Debian packages the game needs. Safe to run again.
#   scripts/setup.sh play   what building and playing need (scripts/run.sh)
#   scripts/setup.sh test   that and the test tools as well (scripts/test.sh; the default),
#                           with the arm64 cross build's compiler, libraries and qemu-user
#   scripts/setup.sh arm    that and the armhf cross build's too (scripts/arm.sh --all)
set -euo pipefail
mode=${1:-test}
case "$mode" in
  play | test | arm) ;;
  *) echo "usage: scripts/setup.sh [play|test|arm]" >&2; exit 2 ;;
esac
# Building and playing: the compiler, the game's libraries and what draws its asset pack.
packages=(
  build-essential cmake ninja-build pkg-config
  libpixman-1-dev libstb-dev libfreetype-dev libpugixml-dev zlib1g-dev libpng-dev
  libdeflate-dev libsqlite3-dev libsdl2-dev libsdl2-mixer-dev libmp3lame-dev lame
  librsvg2-dev libcairo2-dev fonts-comfortaa fonts-noto-cjk openssl libmpg123-dev
  festival festvox-us-slt-hts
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
# The ARM builds: Debian's cross compilers, qemu-user to run what they build, and the game's
# and the tests' libraries of that architecture from Debian's multiarch. They are the same
# versions as the native ones (Multi-Arch: same), so apt moves both together and the native
# packages stay whole.
arm_libraries=(libpixman-1-dev libfreetype-dev libsqlite3-dev zlib1g-dev libdeflate-dev
  libpugixml-dev libstb-dev libgtest-dev libgmock-dev)
declare -A cross_compiler=([arm64]=g++-aarch64-linux-gnu [armhf]=g++-arm-linux-gnueabihf)
arches=()
[ "$mode" = test ] && arches=(arm64)
[ "$mode" = arm ] && arches=(arm64 armhf)
[ "$mode" != play ] && packages+=("${test_packages[@]}")
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
for arch in "${arches[@]}"; do
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    echo "setup: adding the $arch architecture"
    "${sudo_cmd[@]}" dpkg --add-architecture "$arch"
  fi
  packages+=(qemu-user "${cross_compiler[$arch]}")
  for p in "${arm_libraries[@]}"; do packages+=("$p:$arch"); done
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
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
