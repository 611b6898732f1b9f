#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) and runs each on a seed corpus made
# from the repository's own files: the QA scripts, the asset pack's particle definitions and
# pictures, and stores written (and killed) by the game itself.
#
#   scripts/fuzz.sh                      every target for 45 s each
#   scripts/fuzz.sh -s 1                 the same with a fixed seed: the same inputs in the
#                                        same order on every run
#   scripts/fuzz.sh -s 1 -c              what CI runs: also stopped at the number of inputs a
#                                        loaded machine tries in 45 s, so a faster machine does
#                                        not wander into inputs no run here has tried
#   scripts/fuzz.sh -t 3600 store        one target for an hour
#   scripts/fuzz.sh -t 28800 -j 8 picture   eight workers for eight hours
#
# What a target finds is written to build/fuzz/findings/TARGET/ and the run fails; the
# README says how to turn a finding into a regression test. The corpus each run grows is kept
# in build/fuzz/corpus/TARGET/, so the next run starts where this one stopped.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=45
workers=1
seed=0  # libFuzzer's own choice
capped=0
while getopts "t:j:s:c" opt; do
    case $opt in
        t) seconds=$OPTARG ;;
        j) workers=$OPTARG ;;
        s) seed=$OPTARG ;;
        c) capped=1 ;;
        *) echo "usage: scripts/fuzz.sh [-t SECONDS] [-j WORKERS] [-s SEED] [-c] [TARGET...]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
targets=("$@")
((${#targets[@]})) || targets=(script particles picture store)

build=build/fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${JOBS:-$(nproc)}"

# The seeds need the asset pack and the game; the dev build has both (scripts/test.sh made it).
if [ ! -x build/dev/desktop/duskfell ] || [ ! -d build/dev/assets ]; then
    cmake --preset dev >/dev/null
    cmake --build --preset dev -j "${JOBS:-$(nproc)}" --target duskfell assets
fi
pack=build/dev/assets
game=build/dev/desktop/duskfell

seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{script,particles,picture,store}

# QA scripts, and the tables of lines the driver must refuse.
cp tests/qa/*.qa tests/qa/restart/*.qa docs/demo.qa "$seeds/script/" 2>/dev/null || true
cp tests/qa/cases/* "$seeds/script/"

# Particle definitions, plus copies that carry their picture inside (gzip, then base64).
cp "$pack"/*.plist "$seeds/particles/"
for plist in "$pack"/like_Duskfell.plist "$pack"/dress_Duskfell.plist; do
    name=$(basename "$plist" .plist)
    picture=$(sed -n 's|.*<string>\(.*\.png\)</string>.*|\1|p' "$plist" | head -n 1)
    [ -f "$pack/$picture" ] || continue
    data=$(gzip -9 -c "$pack/$picture" | base64 -w 0)
    sed "s|<key>textureFileName</key>|<key>textureImageData</key><string>$data</string>&|;
         s|<string>$picture</string>|<string>absent.png</string>|" \
        "$plist" >"$seeds/particles/$name-embedded.plist"
done

# The smallest pictures of the pack, PNG and JPEG.
smallest() {  # PATTERN COUNT: the COUNT smallest files of the pack named PATTERN
    find "$pack" -maxdepth 1 -name "$1" -printf '%s %p\n' | sort -n | awk -v n="$2" 'NR <= n { print $2 }'
}
smallest '*.png' 40 | xargs -r cp -t "$seeds/picture/"
smallest '*.jpg' 1 | xargs -r cp -t "$seeds/picture/"
# Seeds kept in the repository (small JPEGs the pack has none of) and every regression input.
for kept in tests/fuzz/seeds tests/fuzz/regressions; do
    for folder in "$kept"/*/; do
        [ -d "$folder" ] && cp "$folder"* "$seeds/$(basename "$folder")/" 2>/dev/null || true
    done
done

# Stores the game wrote: one closed after a played level, one killed with its journal (the
# fuzz target reads bytes from the first journal header on as the -wal).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$game" --headless --fresh --store "$work/played.sqlite" --script tests/qa/level_13_girl_dress_up.qa \
    --log /dev/null || true
cp "$work/played.sqlite" "$seeds/store/played.sqlite"
mkfifo "$work/commands"
"$game" --headless --fresh --store "$work/killed.sqlite" --script "$work/commands" --log /dev/null &
pid=$!
{
    printf 'store Girl_DressUp_Item_lock[1][2] bool true\nstore PuzzleView_NO int 3\n'
    printf 'store set_language int 4\nexpect store PuzzleView_NO 3\n'
    sleep 1
    kill -9 "$pid"
} >"$work/commands"
wait "$pid" 2>/dev/null || true
cat "$work/killed.sqlite" "$work/killed.sqlite-wal" >"$seeds/store/killed-with-journal.sqlite"

# The picture and store targets write a file an input (and the store syncs it): in memory
# they run many times faster, and find the same.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

failed=0
passed=0
for target in "${targets[@]}"; do
    corpus=$build/corpus/$target
    findings=$build/findings/$target
    mkdir -p "$corpus" "$findings"
    log=$build/fuzz-$target.log
    echo "fuzz $target: $seconds s, $workers worker(s), seeds in $seeds/$target"
    status=0
    args=(-max_total_time="$seconds" -seed="$seed" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
          -dict="tests/fuzz/$target.dict" -artifact_prefix="$findings/")
    # Pictures past this length decode for long and find nothing a shorter one would not.
    [ "$target" = picture ] && args+=(-max_len=24576)
    # CI's cap: about what each target reached in 45 s on the loaded machine it was tried on.
    if ((capped)); then
        case $target in
            script) args+=(-runs=90000) ;;
            particles) args+=(-runs=450000) ;;
            picture) args+=(-runs=7000) ;;
            store) args+=(-runs=4000) ;;
        esac
    fi
    ((workers > 1)) && args+=(-fork="$workers" -ignore_crashes=0)
    "$build/tests/fuzz/fuzz_$target" "${args[@]}" "$corpus" "$seeds/$target" >"$log" 2>&1 ||
        status=$?
    runs=$(grep -ho 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' |
        awk '{ s += $1 } END { print s + 0 }')
    if ((status == 0)); then
        passed=$((passed + 1))
        echo "fuzz $target: $runs executions, no finding (corpus: $(ls "$corpus" | wc -l) inputs)"
    else
        failed=$((failed + 1))
        echo "fuzz $target: FAILED after $runs executions; the finding is in $findings/:"
        grep -E 'ERROR|runtime error|SUMMARY|Test unit written' "$log" | head -n 8 | sed 's/^/    /'
        echo "    full log: $log"
    fi
done
echo "fuzz: $passed passed, $failed failed"
((failed == 0))
