#!/usr/bin/env bash
# The game as a packager builds it: the `ci` preset (tests and benchmarks off, warnings as
# errors) with GoogleTest and Google Benchmark hidden from CMake and from the compiler, then
# `cmake --install` into a temporary prefix, moved elsewhere and run headless from another
# folder, and CPack's .deb and .tar.gz. Called by scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "check-package: $*" >&2
    exit 1
}

# Headers that stop the compile at once if anything still includes a test library (kept at
# one place, so that the flags and the build stay the same from run to run).
hidden=$PWD/build/ci-hidden-headers
for header in gtest/gtest.h gmock/gmock.h benchmark/benchmark.h; do
    mkdir -p "$hidden/$(dirname "$header")"
    echo '#error "the game must build without the test libraries"' >"$hidden/$header"
done
cmake --preset ci -DCMAKE_CXX_FLAGS="-I$hidden" >/dev/null
cmake --build --preset ci -j "$jobs"

cmake --install build/ci --prefix "$work/installed" >/dev/null
# Moved after installing: the game finds its pack from where it lies, not where it was built.
mv "$work/installed" "$work/moved"
prefix=$work/moved
for file in bin/duskfell bin/duskfell-window share/duskfell/THIRD-PARTY-NOTICES.txt share/doc/duskfell/LICENSE \
    share/applications/duskfell.desktop share/icons/hicolor/256x256/apps/duskfell.png; do
    [ -s "$prefix/$file" ] || fail "the installed tree has no $file"
done
ls "$prefix"/share/doc/duskfell/*NOTICE* >/dev/null 2>&1 || fail "no notice file beside the licence"
# The phone's library and the reference front-end's Java sources.
phone_library=$(find "$prefix" -path "*/duskfell/libduskfell.so" | head -1)
[ -n "$phone_library" ] || fail "the installed tree has no libduskfell.so"
sh tests/phone/exports.sh nm "$phone_library" || fail "libduskfell.so exports the wrong names"
[ -s "$prefix/share/duskfell-phone/java/com/duskfell/makeover/DuskfellGame.java" ] ||
    fail "the installed tree has no Java front-end"
# Both densities of the pictures: the denser set in its own folder, one for each picture but
# those a finished file of assets/override/ replaces.
pictures() { find "$1" -maxdepth 1 \( -name '*.png' -o -name '*.jpg' \) | wc -l; }
dense=$(pictures "$prefix/share/duskfell/2x")
plain=$(pictures "$prefix/share/duskfell")
replaced=$(pictures assets/override)
((dense > 0 && dense + replaced >= plain)) ||
    fail "the installed pack has $dense denser pictures for $plain"

mkdir -p "$work/elsewhere"
(
    cd "$work/elsewhere"
    PATH="$prefix/bin:$PATH" duskfell --headless --fresh --store store.sqlite \
        --script "$OLDPWD/docs/demo.qa" --log log.txt
) || fail "the installed game failed its headless demo"
log=$work/elsewhere/log.txt
grep -q " scene Mainscreen" "$log" || fail "the installed game never showed its main screen"
if grep -q " warn " "$log"; then
    grep " warn " "$log" | head -5 >&2
    fail "the installed game warned (a picture or sound of its pack missing?)"
fi
# The same on a tablet's frame, which draws the denser pictures.
(
    cd "$work/elsewhere"
    printf 'wait 1\nscreenshot tablet.png\n' | PATH="$prefix/bin:$PATH" duskfell --headless \
        --fresh --store store.sqlite --frame 2048x1536 --script - --log tablet.txt
) || fail "the installed game failed at a 2048x1536 frame"
if grep -q " warn " "$work/elsewhere/tablet.txt"; then
    grep " warn " "$work/elsewhere/tablet.txt" | head -5 >&2
    fail "the installed game warned at a 2048x1536 frame"
fi

(cd build/ci && cpack -G "DEB;TGZ" -B "$work/packages" >/dev/null) || fail "CPack failed"
info=$(dpkg-deb --info "$work"/packages/*.deb)
grep -q "Depends: .*libsdl2" <<<"$info" || fail "the .deb does not depend on the libraries the game links"
ls "$work"/packages/*.deb "$work"/packages/*.tar.gz >/dev/null || fail "CPack made no .deb or .tar.gz"
contents=$(dpkg-deb --contents "$work"/packages/*.deb)
grep -q "\./usr/bin/duskfell$" <<<"$contents" || fail "the .deb holds no /usr/bin/duskfell"
grep -q "\./usr/bin/duskfell-window$" <<<"$contents" || fail "the .deb holds no duskfell-window"
grep -q "\./usr/share/duskfell/" <<<"$contents" || fail "the .deb holds no pack"
grep -q "\./usr/share/duskfell/2x/.*\.png$" <<<"$contents" || fail "the .deb holds no denser pictures"
echo "check-package: installed, moved and run from another folder; .deb and .tar.gz made"
