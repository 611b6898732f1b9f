#!/usr/bin/env bash
# The window under a virtual X server: it opens on the main screen, a click on the play button
# leads to the level screen, F12 writes a screenshot, Escape is the phone's back button (out of
# an activity, off the level screen, and on the main screen one exit dialog a press), and
# closing ends the game with exit 0. The host's own screens: the rate button shows a notice,
# the exit dialog is the game's own (Escape and its cross close it), and a locked item's video
# covers the window and takes every click until the reward, which goes to the item that asked.
# Resized to 16:9, the window draws at its new size, the game kept at 4:3 between bars that
# take no click, and clicks still land where the game is shown.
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
# A click at design point (X, Y): the window is 1024 by 768, y upwards in the game.
click() {
    xdotool mousemove --sync --window "$wid" "$1" $((768 - $2)) click 1
}
# A slow drag from (X1, Y) to (X2, Y) that rests before letting go, so the row does not glide.
slow_drag() {
    local y=$((768 - $3)) x
    xdotool mousemove --sync --window "$wid" "$1" "$y" mousedown 1
    for ((x = $1; x > $2; x -= 50)); do
        xdotool mousemove --window "$wid" "$x" "$y"
        sleep 0.02
    done
    xdotool mousemove --window "$wid" "$2" "$y"
    sleep 0.4
    xdotool mouseup 1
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
# The gear column unfolds at the start; its buttons answer once it has.
sleep 3
click 60 315
wait_log 10 "host showRatingBarDialog" || fail "the rate button did not reach the host"
wait_log 5 "window notice store-rating" || fail "no notice of the store after the rate button"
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
# On the main screen each press asks for the exit dialog once: the game's own, which Escape
# and its cross both close ("stay"), the game going on.
press Escape
wait_count 5 1 "window exit-dialog" || fail "Escape on the main screen showed no exit dialog"
sleep 0.5
press Escape
wait_count 5 1 "window exit-dialog stay" || fail "Escape did not close the exit dialog"
sleep 0.5
press Escape
wait_count 5 3 "window exit-dialog" || fail "a second Escape showed no exit dialog"
sleep 0.5
click 392 330
wait_count 5 2 "window exit-dialog stay" || fail "the cross did not close the exit dialog"
(($(grep -cF "host extiDialog" "$log") == 2)) || fail "two presses did not ask for two dialogs"
kill -0 "$pid" 2>/dev/null || fail "the game ended although the dialog's answer was to stay"

# A locked nail colour (level 6, two rows on): the video covers the window; a click on another
# colour meanwhile reaches nothing, and the reward unlocks the colour that asked for it.
xdotool mousemove --sync --window "$wid" 512 528 click 1
wait_count 20 3 "scene LevelScreen" || fail "the play button did not lead on again"
sleep 0.5
slow_drag 1000 100 400
sleep 0.5
slow_drag 1000 100 400
sleep 0.5
click 300 414
wait_log 25 "scene Girl_HandNail_Decoration" || fail "level 6 did not open"
sleep 1
click 85 629
sleep 1.2
click 969 469
wait_log 5 "window video" || fail "the locked colour showed no video"
sleep 0.5
click 969 629
wait_log 10 "window video done" || fail "the video did not end"
wait_log 5 "store set Girl_HandNail_Decoration_Item_lock[1][2] true" ||
    fail "the reward did not unlock the colour that asked for it"
grep -qF "Item_lock[1][1]" "$log" && fail "a click during the video reached the game"

# Back on the main screen, the window resized to 1600 by 900: the game is 1200 by 900 pixels
# between 200-pixel bars.
press Escape
wait_count 10 4 "scene LevelScreen" || fail "Escape did not leave level 6"
press BackSpace
wait_count 10 3 "scene Mainscreen" || fail "Backspace did not reach the main screen"
xdotool windowsize --sync "$wid" 1600 900 || fail "the window cannot be resized"
sleep 1
scenes=$(grep -c "scene " "$log")
xdotool mousemove --sync --window "$wid" 100 618 click 1  # in the left bar, beside the play button
sleep 1
(($(grep -c "scene " "$log") == scenes)) || fail "a click in the bar reached the game"
grep -q "replace LevelScreen" <(tail -n 3 "$log") && fail "a click in the bar reached the game"
press F12
deadline=$((SECONDS + 10))
until [ -s duskfell-screenshot-2.png ] || ((SECONDS >= deadline)); do sleep 0.2; done
size=$(od -An -tx1 -j16 -N8 duskfell-screenshot-2.png | tr -d ' \n')
[ "$size" = "0000064000000384" ] || fail "the resized window drew a frame of ${size} (not 1600x900)"
xdotool mousemove --sync --window "$wid" 800 618 click 1  # the play button, design (512, 240)
wait_count 20 4 "scene LevelScreen" || fail "a click on the resized window's play button did not lead on"

# SDL delivers SIGTERM as the window's quit event, the same path as closing the window.
kill -TERM "$pid"
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "the game did not end when closed"
wait "$pid"
code=$?
[ "$code" = 0 ] || fail "the game ended with exit $code"
echo "window smoke test passed"
INNER

timeout 150 xvfb-run -a -s "-screen 0 1280x1024x24" bash inner.sh "$exe"
