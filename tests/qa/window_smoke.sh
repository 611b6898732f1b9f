#!/usr/bin/env bash
# The window under a virtual X server: it opens on the main screen, a click on the play button
# leads to the level screen, F12 writes a screenshot, Escape is the phone's back button (out of
# an activity, off the level screen, and on the main screen one exit dialog a press), and
# closing ends the game with exit 0.
# Exit 77 (skipped) when xvfb-run or xdotool is missing.
set -u
exe=$1
work=$2

for tool in xvfb-run xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (package xvfb / xdotool); the window is not tested"
        exit 77
    fi
done

rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1

cat >inner.sh <<'INNER'
set -u
exe=$1
log=$PWD/log.txt

# Waits up to $1 seconds for a line of the log containing $2.
wait_log() {
    local deadline=$((SECONDS + $1))
    while ((SECONDS < deadline)); do
        grep -qF -- "$2" "$log" 2>/dev/null && return 0
        kill -0 "$pid" 2>/dev/null || { echo "the game ended early"; return 1; }
        sleep 0.2
    done
    echo "no \"$2\" on the log after $1 s"
    return 1
}
# Waits up to $1 seconds until the log has $2 lines containing $3.
wait_count() {
    local deadline=$((SECONDS + $1))
    while ((SECONDS < deadline)); do
        (($(grep -cF -- "$3" "$log" 2>/dev/null) >= $2)) && return 0
        kill -0 "$pid" 2>/dev/null || { echo "the game ended early"; return 1; }
        sleep 0.2
    done
    echo "not $2 lines \"$3\" on the log after $1 s"
    return 1
}
# Presses a key in the game's window.
press() {
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key --window "$wid" "$1" || xdotool key "$1"
}
fail() {
    echo "FAIL: $*"
    echo "--- log"; cat "$log"; echo "--- stderr"; cat stderr.txt
    kill -KILL "$pid" 2>/dev/null
    exit 1
}

SDL_AUDIODRIVER=dummy "$exe" --store "$PWD/store.sqlite" --fresh --log "$log" 2>stderr.txt &
pid=$!

wid=$(timeout 20 xdotool search --sync --name "Duskfell Makeover" | head -n1)
[ -n "$wid" ] || fail "no window appeared"
wait_log 20 "scene Mainscreen" || fail "the main screen did not start"
# Let a few frames be presented before clicking.
sleep 0.5
xdotool mousemove --sync --window "$wid" 512 528 click 1
wait_log 20 "scene LevelScreen" || fail "the click on the play button did not lead on"

press F12
deadline=$((SECONDS + 10))
until [ -s duskfell-screenshot-1.png ] || ((SECONDS >= deadline)); do sleep 0.2; done
[ -s duskfell-screenshot-1.png ] || fail "F12 wrote no screenshot"
head -c 8 duskfell-screenshot-1.png | od -An -tx1 | grep -q "89 50 4e 47" ||
    fail "the screenshot is not a PNG"

# Escape is the phone's back button: the host's back-key native, which every screen polls.
# Level 1's button (design point (150, 414)) opens the hand spa after its loading bar.
xdotool mousemove --sync --window "$wid" 150 354 click 1
wait_log 30 "scene Girl_HandSpa" || fail "the level button did not open the hand spa"
press Escape
wait_count 10 1 "native KeybackCalled" || fail "Escape in an activity reached no back key"
wait_count 10 2 "scene LevelScreen" || fail "Escape in an activity did not lead to the level screen"
press BackSpace
wait_count 10 2 "native KeybackCalled" || fail "Backspace reached no back key"
wait_count 10 2 "scene Mainscreen" || fail "Backspace on the level screen did not lead to the main screen"
# On the main screen each press asks for the exit dialog once; Escape in it means "stay".
# The dialog is the one window that was not there before (xdotool cannot read its name).
windows() { xdotool search --class "" 2>/dev/null | sort; }
before=$(windows)
for press_number in 1 2; do
    sleep 0.5
    press Escape
    wait_count 10 "$press_number" "host extiDialog" ||
        fail "Escape on the main screen asked for no exit dialog"
    dialog=""
    for _ in $(seq 1 50); do
        dialog=$(comm -13 <(echo "$before") <(windows) | head -n1)
        [ -n "$dialog" ] && break
        sleep 0.2
    done
    [ -n "$dialog" ] || fail "the exit dialog did not appear"
    sleep 0.5
    (($(grep -cF "host extiDialog" "$log") == press_number)) ||
        fail "one press asked for more than one exit dialog"
    xdotool windowfocus --sync "$dialog" 2>/dev/null
    xdotool key --window "$dialog" Escape || xdotool key Escape
    for _ in $(seq 1 50); do
        [ -z "$(comm -13 <(echo "$before") <(windows))" ] && break
        sleep 0.2
    done
    [ -z "$(comm -13 <(echo "$before") <(windows))" ] || fail "Escape did not close the exit dialog"
    kill -0 "$pid" 2>/dev/null || fail "the game ended although the dialog's answer was to stay"
done

# SDL delivers SIGTERM as the window's quit event, the same path as closing the window.
kill -TERM "$pid"
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "the game did not end when closed"
wait "$pid"
code=$?
[ "$code" = 0 ] || fail "the game ended with exit $code"
echo "window smoke test passed"
INNER

timeout 100 xvfb-run -a -s "-screen 0 1280x1024x24" bash inner.sh "$exe"
