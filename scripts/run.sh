#!/usr/bin/env bash
# Sets up what playing needs, builds the game and runs it: in a window when a display is there,
# else a short headless demo that prints the event log. JOBS=N builds with N jobs (default:
# every core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh play
jobs=${JOBS:-$(nproc)}
cmake --preset play >/dev/null
cmake --build --preset play -j "$jobs"
game=build/play/desktop/duskfell
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$game" "$@"
fi
echo "No display found: running the headless demo (docs/demo.qa)."
store=$(mktemp -d)/store.sqlite
exec "$game" --headless --fresh --store "$store" --script docs/demo.qa "$@"
