#!/usr/bin/env bash
# Draws docs/gallery/: every level at its start, half-way and at its end, played by its own
# script in tests/qa/ through the QA port, plus the menus and popups, and one contact sheet of
# them all. Usage: scripts/gallery.sh [OUTPUT_FOLDER]   (default docs/gallery)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/gallery}
jobs=${JOBS:-$(nproc)}
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target duskfell gallery_tool assets
exe=build/release/desktop/duskfell
tool=build/release/tools/gallery_tool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A level script with screenshots put in: right after its activity is first on screen,
# half-way through its play, the finished look of a treatment, and just before it is left
# through the settings panel (or at its end). Screenshots take no game time, so the script plays exactly as in the tests.
instrument() {  # script name
  awk -v dir="$work" -v name="$2" '
    { line[NR] = $0 }
    END {
      for (i = 1; i <= NR; i++) {
        if (!start && line[i] ~ /^expect scene / && line[i] !~ /Mainscreen|MainScreen|LevelScreen/) start = i
        if (start && !back && i > start && line[i] ~ /^expect scene LevelScreen/) back = i
      }
      finish = back ? back : NR + 1
      for (i = start + 1; i < (back ? back : NR + 1); i++) {
        if (line[i] ~ /^tap-node Setting-Button/) { finish = i; break }
        if (line[i] ~ /^tap-node Menu-Button/ && finish == (back ? back : NR + 1)) finish = i
      }
      half = int((start + finish) / 2)
      # A treatment ends in its completion view: the finished (clean) look is shot too, just
      # before the wait in which the view comes.
      for (i = start; i <= NR && !cheer; i++) if (line[i] ~ /^expect log sound play cheering/) cheer = i
      for (i = cheer; i > start && !clean; i--) if (line[i] ~ /^wait /) clean = i
      for (i = 1; i <= NR; i++) {
        if (i == finish) print "screenshot " dir "/" name "-4-end.png"
        if (i == clean) print "screenshot " dir "/" name "-3-clean.png"
        print line[i]
        if (i == start) print "screenshot " dir "/" name "-1-start.png"
        if (i == half && half > start) print "screenshot " dir "/" name "-2-half.png"
      }
      if (finish == NR + 1) print "screenshot " dir "/" name "-4-end.png"
    }' "$1"
}

for script in tests/qa/level_*.qa; do
  name=$(basename "$script" .qa)
  instrument "$script" "$name" >"$work/$name.qa"
  mkdir -p "$work/$name"
  "$exe" --headless --fresh --store "$work/$name/store.sqlite" --script "$work/$name.qa" \
    --log "$work/$name.log" &
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n; done
done

# Every decoration after a few changes (items of the first categories that are free), beside
# its start, half-way and end shots.
changes() {  # level script, prefix
  local script=$1 prefix=$2 c i x y
  sed -n '1,/^wait 8/p' "$script"
  echo "wait 0.5"
  case "$prefix" in
    Girl_HandNail_Decoration)  # an item, then the nail it goes on
      while read -r c i x y; do
        printf 'tap-node %s_Button_%s_Duskfell.png\nwait 0.6\n' "$prefix" "$c"
        printf 'tap-node %s_Panel_Item_%s_%s_Duskfell.png\nwait 0.4\n' "$prefix" "$c" "$i"
        printf 'tap %s %s\nwait 0.6\n' "$x" "$y"
      done <<<$'1 1 281 511\n1 3 327 658\n2 5 399 733\n2 1 505 727\n3 3 618 537' ;;
    Room_Decoration)  # every tap of a category shows its next picture
      for i in 1 2 3 4 5; do printf 'tap-node %s_Panel_Item_1_%s_Duskfell.png\nwait 0.6\n' "$prefix" "$i"; done ;;
    *)  # the purse and the boy's face have three categories, the others more
      local picks=$'1 3\n2 1\n3 5'
      case "$prefix" in Girl_Purse_Decoration | Boy_Face_DressUp) ;; *) picks+=$'\n4 1' ;; esac
      while read -r c i; do
        printf 'tap-node %s_Button_%s_Duskfell.png\nwait 0.6\n' "$prefix" "$c"
        printf 'tap-node %s_Panel_Item_%s_%s_Duskfell.png\nwait 1\n' "$prefix" "$c" "$i"
      done <<<"$picks" ;;
  esac
}
for entry in "06_nail_decoration Girl_HandNail_Decoration" "09_make_up Girl_MakeUp" \
             "11_shoes Shoes_Decoration" "12_purse Girl_Purse_Decoration" \
             "13_girl_dress_up Girl_DressUp" "15_room_decoration Room_Decoration" \
             "17_boy_face_dress_up Boy_Face_DressUp" "18_boy_dress_up Boy_DressUp"; do
  set -- $entry
  { changes "tests/qa/level_$1.qa" "$2"; echo "wait 1"; echo "screenshot $work/level_$1-2b-changes.png"; } \
    >"$work/changes_$1.qa"
  mkdir -p "$work/changes_$1"
  "$exe" --headless --fresh --store "$work/changes_$1/store.sqlite" --script "$work/changes_$1.qa" \
    --log "$work/changes_$1.log" >/dev/null 2>&1 ||
    { echo "gallery: $2's changes:"; grep "expect failed" "$work/changes_$1.log" | head -2 || true; }
done

# The menus and popups: main screen, language popup, level screen, a loading screen and an
# activity's settings panel unfolded.
cat >"$work/menus.qa" <<QA
wait 1.5
screenshot $work/00-1-main-screen.png
tap-node Multi_Button_Duskfell.png
wait 1
screenshot $work/00-2-language-popup.png
tap-node Language_3_Duskfell.png
wait 2
tap 512 240
wait 1.5
screenshot $work/00-3-level-screen.png
tap-node LevelScreen_Button_1_Duskfell.png
wait 2
screenshot $work/00-4-loading-screen.png
wait 8
tap-node Setting-Button_Duskfell.png
wait 1.5
screenshot $work/00-5-settings-panel.png
QA
"$exe" --headless --fresh --store "$work/menus.sqlite" --script "$work/menus.qa" \
  --log "$work/menus.log" || { cat "$work/menus.log"; exit 1; }

# The photo album: the camera button in the girl's dress-up, the album with the photo, the
# photo shown large, and the parents' gate its delete button asks for.
{
  sed -n '1,/^expect scene Girl_DressUp/p' tests/qa/photo_album.qa
  cat <<QA
wait 1
tap-node Girl_DressUp_Button_1_Duskfell.png
wait 0.6
tap-node Girl_DressUp_Panel_Item_1_3_Duskfell.png
wait 1
screenshot $work/00-6-camera-button.png
tap-node Camera_Button_Duskfell.png
frames 3
screenshot $work/00-7-camera-flash.png
wait 1
native KeybackCalled
wait 1
tap-node Home_Button.png
wait 1
tap-node Album_Button_Duskfell.png
wait 1.5
screenshot $work/00-8-album.png
tap 212 560
wait 0.5
screenshot $work/00-9-album-photo.png
tap-node Album_Delete_Duskfell.png
wait 0.5
screenshot $work/00-9-parents-gate.png
QA
} >"$work/album.qa"
mkdir -p "$work/album"
"$exe" --headless --fresh --store "$work/album/store.sqlite" --script "$work/album.qa" \
  --log "$work/album.log" || { cat "$work/album.log"; exit 1; }
wait
for log in "$work"/level_*.log; do
  grep -q "expect failed\|warn" "$log" && { echo "gallery: $(basename "$log"):"; grep "expect failed\|warn" "$log" | head -5; }
done

mkdir -p "$out"
rm -f "$out"/*.jpg
for png in "$work"/*.png; do
  "$tool" shrink "$png" "$out/$(basename "$png" .png).jpg" 512
done
# The contact sheet: the menus first, then every level's three moments in a row.
mapfile -t shots < <(ls "$out"/*.jpg | grep -v contact-sheet)
"$tool" sheet "$out/contact-sheet.jpg" 6 256 "${shots[@]}"
echo "gallery: ${#shots[@]} pictures and the contact sheet in $out ($(du -sh "$out" | cut -f1))"
