#!/usr/bin/env bash
# Sets up everything, builds the game and runs it: in a window when a display is there,
# else a short headless demo that prints the event log.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target duskfell assets
game=build/release/desktop/duskfell
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$game" "$@"
fi
echo "No display found: running the headless demo (docs/demo.qa)."
store=$(mktemp -d)/store.sqlite
exec "$game" --headless --fresh --store "$store" --script docs/demo.qa "$@"
