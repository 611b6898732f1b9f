#!/usr/bin/env bash
# The game on the processors phones use, cross-built with Debian's compilers and run under
# qemu-user:
#   scripts/arm.sh          arm64: the phone library (its exports checked), the headless driver,
#                           and every level script, whose event log must be the x86-64 build's
#                           line for line (scripts/test.sh runs this)
#   scripts/arm.sh --all    arm64 and armhf: that, and the whole test suite under qemu-user
# The pack is the dev build's (drawn natively), and so is the x86-64 driver the logs are held
# against; both are built here when missing. JOBS=N runs N jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
all=false
case "${1:-}" in
  "") ;;
  --all) all=true ;;
  *) echo "usage: scripts/arm.sh [--all]" >&2; exit 2 ;;
esac
jobs=${JOBS:-$(nproc)}
export JOBS=$jobs
# A level script plays in a second or two under qemu; this bounds a hung one.
per_script_seconds=300

if $all; then bash scripts/setup.sh arm; else bash scripts/setup.sh test; fi
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs" --target assets duskfell

arches=(arm64)
$all && arches=(arm64 armhf)
declare -A triplet=([arm64]=aarch64-linux-gnu [armhf]=arm-linux-gnueabihf)
declare -A emulator=([arm64]=qemu-aarch64 [armhf]=qemu-arm)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One level script on both builds, each on a fresh store of its own; the logs must be the same.
same_log() {
    local arch=$1 run=$2 script=$3 name
    name=$(basename "$script" .qa)
    local out=$work/$arch/$name
    mkdir -p "$out/native" "$out/arm"
    build/dev/desktop/duskfell --headless --fresh --store "$out/native/store.sqlite" \
        --device-language en --script "$script" --log "$out/native.log" >/dev/null 2>&1 ||
        { echo "arm: $name fails on x86-64"; return 1; }
    timeout "$per_script_seconds" "$run" "build/$arch/desktop/duskfell" --headless \
        --fresh --store "$out/arm/store.sqlite" --device-language en --script "$script" \
        --log "$out/arm.log" >"$out/arm.err" 2>&1 ||
        { echo "arm: $name fails on $arch:"; tail -5 "$out/arm.err"; return 1; }
    if ! cmp -s "$out/native.log" "$out/arm.log"; then
        echo "arm: $name logs differently on $arch than on x86-64:"
        diff "$out/native.log" "$out/arm.log" | head -10
        return 1
    fi
}
export -f same_log
export work per_script_seconds

status=0
for arch in "${arches[@]}"; do
    cmake --preset "$arch" >/dev/null
    if $all; then
        cmake --build --preset "$arch" -j "$jobs"
    else
        cmake --build --preset "$arch" -j "$jobs" --target duskfell duskfell_phone
    fi
    sh tests/phone/exports.sh "${triplet[$arch]}-nm" "build/$arch/phone/libduskfell.so" ||
        { echo "arm: the $arch libduskfell.so exports the wrong names"; status=1; }
    scripts=(tests/qa/level_*.qa)
    if printf '%s\n' "${scripts[@]}" |
        xargs -P "$jobs" -I{} bash -c 'same_log "$@"' _ "$arch" "${emulator[$arch]}" {}; then
        echo "arm: ${#scripts[@]} level scripts on $arch, each with the x86-64 event log"
    else
        status=1
    fi
    if $all; then
        ctest --preset "$arch" -j "$jobs" || status=1
    fi
done
exit $status
