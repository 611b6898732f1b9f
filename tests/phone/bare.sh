#!/bin/sh
# The library with an engine class that lacks every static method it calls back: the game
# plays (every frame drawn), each missing method is named on one line, once, however often the
# game wanted it. usage: bare.sh JAVA LIBRARY_FOLDER CLASSES PACK WORK
java=$1 library=$2 classes=$3 pack=$4 work=$5
rm -rf "$work" && mkdir -p "$work" || exit 2
"$java" -Xcheck:jni -Djava.library.path="$library" -cp "$classes" com.duskfell.makeover.DuskfellEngine \
    "$pack" "$work" >"$work/out.txt" 2>&1 || { cat "$work/out.txt"; exit 1; }
fail() {
    echo "$1"
    cat "$work/out.txt"
    exit 1
}
grep -qx "frames drawn: 300" "$work/out.txt" || fail "not every frame was drawn"
for method in 'log(Ljava/lang/String;)V' 'playEffect(Ljava/lang/String;ZFFF)I' \
    'playMusic(Ljava/lang/String;Z)V' 'setMusicVolume(F)V'; do
    n=$(grep -cF "has no static $method; it is skipped" "$work/out.txt")
    [ "$n" = 1 ] || fail "$method missing: $n lines, not one"
done
grep -q " sound play tap_sound_Duskfell.mp3" "$work/out.txt" || fail "no tap was played"
grep -q " scene LevelScreen" "$work/out.txt" || fail "the tap did not reach the game"
