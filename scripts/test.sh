#!/usr/bin/env bash
# Sets up everything and runs the whole test suite: the debug build, the same suite under
# AddressSanitizer + UndefinedBehaviorSanitizer, the fuzz targets for a short while, and the
# cross-thread tests under ThreadSanitizer;
# then the game as a packager builds and installs it, and the arm64 build's level scripts
# under qemu-user (scripts/arm.sh; `scripts/arm.sh --all` runs the whole suite on arm64 and
# armhf). JOBS=N runs N jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
jobs=${JOBS:-$(nproc)}
export JOBS=$jobs

cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --preset asan -j "$jobs"

# The fuzz targets (clang, libFuzzer), each a short while on seeds from the repository's files,
# with a fixed seed so that a run finds what the run before it found; long runs go wider.
bash scripts/fuzz.sh -t 45 -s 1 -c

cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target test_threads test_store test_phone
TSAN_OPTIONS=halt_on_error=1 ctest --preset tsan -j "$jobs"

bash scripts/check-package.sh

bash scripts/arm.sh
