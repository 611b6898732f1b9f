#!/usr/bin/env bash
# The window's cost on the main screen, under a virtual X server: per frame shown, the game's
# own drawing, showing the frame, and the whole process's processor time (the game thread, the
# sound mixer, SDL's and the X library's threads), for each way of showing it: the one the
# window chooses by itself, and SDL's OpenGL renderer on the machine's GPU-less OpenGL
# (llvmpipe here), at two window sizes. Target: the process at most twice the drawing.
#
#   bench/window_bench.sh [BUILD_FOLDER] [SECONDS]     (default build/release, 10 s)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
seconds=${2:-10}
exe=$build/desktop/duskfell-window
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "window_bench: $tool is missing"; exit 77; }
done
[ -x "$exe" ] || { echo "window_bench: no $exe (build the duskfell target)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/one.sh" <<'ONE'
set -u
exe=$1 seconds=$2 size=$3 work=$4
rm -f "$work/stats.txt" "$work/store.sqlite"*
SDL_AUDIODRIVER=dummy DUSKFELL_WINDOW_STATS=$work/stats.txt "$exe" --fresh \
  --store "$work/store.sqlite" --log /dev/null 2>/dev/null &
pid=$!
wid=$(timeout 20 xdotool search --sync --name "Duskfell Makeover" | head -n1)
[ "$size" = 1024x768 ] || xdotool windowsize --sync "$wid" "${size%x*}" "${size#*x}"
sleep "$seconds"
kill -TERM "$pid"
wait "$pid"
awk -v size="$size" '
  /^present/ { sub(/^present /, ""); way = $0 }
  /^frames/ { f = $2 } /^seconds/ { t = $2 } /^drawing_ms/ { d = $2 } /^showing_ms/ { s = $2 }
  /^process_ms/ { p = $2 } /^rows_sent/ { rs = $2 } /^rows_shown/ { rw = $2 }
  END {
    printf "%-9s | %-52s | %5.1f | %.3f | %.3f | %.3f | %.2f | %3.0f %% | %s\n", size, way,
           f / t, d / f, s / f, p / f, p / d, 100 * rs / rw, p / d <= 2 ? "met" : "MISSED"
  }' "$work/stats.txt"
ONE

echo "size      | shown through                                        | fps   | drawing ms | showing ms | process ms | process / drawing | rows sent | target"
for size in 1024x768 1920x1080; do
  for way in "" texture; do
    DUSKFELL_PRESENT=$way xvfb-run -a -s "-screen 0 2560x1600x24" \
      bash "$work/one.sh" "$exe" "$seconds" "$size" "$work"
  done
done
