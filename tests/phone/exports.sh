#!/bin/sh
# libduskfell.so exports its load hook and the JNI entry points of its two classes, nothing
# else: usage exports.sh NM LIBRARY
nm=$1
library=$2
symbols=$("$nm" -D --defined-only "$library" | awk '{print $3}') || exit 2
echo "$symbols" | grep -qx JNI_OnLoad || { echo "no JNI_OnLoad"; exit 1; }
for native in TimerStart AppRated KeybackCalled LevelScreenCalled NextLevelCalled callCppMethod; do
    echo "$symbols" | grep -qx "Java_com_duskfell_makeover_AppActivity_$native" ||
        { echo "no $native"; exit 1; }
done
echo "$symbols" | grep -qx Java_com_duskfell_makeover_DuskfellEngine_nativeFrame ||
    { echo "no nativeFrame"; exit 1; }
others=$(echo "$symbols" | grep -v -e '^JNI_OnLoad$' -e '^Java_com_duskfell_makeover_AppActivity_' \
    -e '^Java_com_duskfell_makeover_DuskfellEngine_')
[ -z "$others" ] || { echo "exported besides the JNI entry points:"; echo "$others" | head; exit 1; }
