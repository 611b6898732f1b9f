#!/usr/bin/env bash
# The browser build, start to end: fetches the C libraries' Debian sources and builds them
# with emscripten (cached outside the tree, so a second run only checks its stamps), draws the
# asset pack natively, cross-builds the game with the `web` preset and writes the site folder
# build/web/site (page, wasm, js, the pack in streamed parts, the icons, the web app manifest
# and the service worker). With --smoke it then plays the site in headless Chromium
# (web/smoke/smoke.js); with --figures it also measures it against the native build and on an
# emulated line.
#
#   scripts/web.sh [--smoke] [--figures] [--serve [PORT]]     (JOBS=N: build jobs, default all)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

smoke=0 figures=0 serve=
while (($#)); do
  case "$1" in
    --smoke) smoke=1 ;;
    --figures) smoke=1 figures=1 ;;
    --serve) serve=8000; if [[ "${2:-}" =~ ^[0-9]+$ ]]; then serve=$2; shift; fi ;;
    *) echo "usage: scripts/web.sh [--smoke] [--figures] [--serve [PORT]]" >&2; exit 2 ;;
  esac
  shift
done

bash scripts/setup.sh test
jobs=${JOBS:-$(nproc)}

# Debian's emscripten runs its JS tools with the node on PATH; a node that is not Debian's
# own still needs Debian's packaged modules (acorn and friends) to find.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emver=$(emcc -dumpversion)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/duskfell-web
prefix=$cache/emscripten-$emver
export DUSKFELL_WEB_PREFIX=$prefix
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig" "$prefix/stamps" "$cache/src"

# [libraries] --------------------------------------------------------------------------------

# apt with a private sources list and state, so the machine's apt configuration is untouched.
apt_dir=$cache/apt
apt_opts=(-q -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/nonexistent
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
[ "$(id -u)" -eq 0 ] && apt_opts+=(-o APT::Sandbox::User=root)
# The source index is fetched again once it is a week old.
apt_prepare() {
  if [ -n "$(find "$apt_dir/lists" -maxdepth 1 -name '*Sources' -mtime -7 2>/dev/null)" ] ||
     [ -f "$cache/build/apt-tried" ]; then
    return
  fi
  touch "$cache/build/apt-tried"  # once a run, even when it fails
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  # The machine's own Debian mirror and release, as its apt sources name them.
  local mirror suite
  mirror=$(grep -hoE '^(URIs:|deb) +\S+' /etc/apt/sources.list.d/*.sources /etc/apt/sources.list \
             2>/dev/null | grep -v security | awk '{print $2}' | grep -m1 debian || true)
  mirror=${mirror:-http://deb.debian.org/debian}
  suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" \
    >"$apt_dir/sources.list"
  # An older index still does when the archive cannot be reached: the libraries built from it
  # are in the cache already.
  if ! apt-get "${apt_opts[@]}" update >/dev/null 2>&1; then
    if [ -z "$(find "$apt_dir/lists" -maxdepth 1 -name '*Sources' 2>/dev/null)" ]; then
      echo "web: cannot read Debian's source index" >&2
      exit 1
    fi
    echo "web: Debian's archive cannot be reached; using the source index of an earlier run" >&2
  fi
}

# The version of a source package this machine's release carries.
src_version() {
  apt_prepare
  apt-cache "${apt_opts[@]}" showsrc "$1" | awk '/^Version:/ {print $2; exit}'
}

# Downloads version VERSION of source package PKG into $cache/src and prints the path of its
# upstream tarball. A Debian diff that the archive no longer has (pixman's) does not matter:
# only the upstream sources are built.
fetch_src() {
  local pkg=$1 version=$2 dir=$cache/src/$1-$2 tarball
  mkdir -p "$dir"
  if ! ls "$dir"/*.orig.tar.* >/dev/null 2>&1; then
    apt_prepare
    (cd "$dir" && apt-get "${apt_opts[@]}" source --download-only "$pkg=$version" \
       >/dev/null 2>&1) || true
  fi
  tarball=$(ls "$dir"/*.orig.tar.* 2>/dev/null | grep -v -e 'orig-' -e '\.asc$' | head -1)
  if [ -z "$tarball" ]; then
    echo "web: could not fetch the sources of $pkg $version" >&2
    exit 1
  fi
  echo "$tarball"
}

# A fresh build folder holding the unpacked upstream sources; prints the source folder.
unpack() {
  local work=$cache/build/$1
  rm -rf "$work" && mkdir -p "$work"
  tar -xf "$2" -C "$work"
  ls -d "$work"/*/ | head -1
}

# A library is rebuilt when its Debian version or this recipe's number changes.
recipe=3
built() { [ -f "$prefix/stamps/$1-$2-r$recipe" ]; }
stamp() { rm -f "$prefix/stamps/$1"-*; touch "$prefix/stamps/$1-$2-r$recipe"; }

pc_file() {  # NAME VERSION LIBS
  cat >"$prefix/lib/pkgconfig/$1.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: $1
Description: $1 built with emscripten for the browser build
Version: $2
Libs: -L\${libdir} $3
Cflags: -I\${includedir}
EOF
}

# Runs one build command with its output kept in the build log, shown only when it fails.
quiet() {
  if ! "$@" >>"$cache/build/log" 2>&1; then
    echo "web: failed: $*" >&2
    tail -n 40 "$cache/build/log" >&2
    exit 1
  fi
}

cflags="-O2"
emcmake_opts=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
              -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
              -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_C_FLAGS="$cflags")
cmake_build() {  # SOURCE-FOLDER CMAKE-OPTIONS...
  local src=$1
  shift
  quiet emcmake cmake -S "$src" -B "$src/build" "${emcmake_opts[@]}" "$@"
  quiet cmake --build "$src/build" -j "$jobs"
  quiet cmake --install "$src/build"
}

# Each recipe runs in a subshell of its own: it may change folder.
# zlib's own CMakeLists names a file the Debian sources leave out, so its C files are
# compiled directly.
build_zlib() (
  version=$(src_version zlib)
  built zlib "$version" && exit 0
  echo "web: building zlib $version"
  cd "$(unpack zlib "$(fetch_src zlib "$version")")"
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
           inftrees trees uncompr zutil; do
    quiet emcc $cflags -DHAVE_UNISTD_H -c "$f.c" -o "$f.o"
  done
  rm -f "$prefix/lib/libz.a"
  quiet emar rcs "$prefix/lib/libz.a" ./*.o
  cp zlib.h zconf.h "$prefix/include/"
  pc_file zlib "${version#*:}" -lz
  stamp zlib "$version"
)

# libdeflate (the screenshots' PNG writer) from its C files, as its own build does.
build_libdeflate() (
  version=$(src_version libdeflate)
  built libdeflate "$version" && exit 0
  echo "web: building libdeflate $version"
  cd "$(unpack libdeflate "$(fetch_src libdeflate "$version")")"
  rm -f "$prefix/lib/libdeflate.a"
  for f in lib/*.c; do
    quiet emcc $cflags -I. -c "$f" -o "${f%.c}.o"
  done
  quiet emar rcs "$prefix/lib/libdeflate.a" lib/*.o
  cp libdeflate.h "$prefix/include/"
  pc_file libdeflate "${version%%-*}" -ldeflate
  stamp libdeflate "$version"
)

# FreeType on that same zlib: a copy of its own would clash with it at link time.
build_freetype() (
  version=$(src_version freetype)
  built freetype "$version" && exit 0
  echo "web: building freetype $version"
  cmake_build "$(unpack freetype "$(fetch_src freetype "$version")")" -DFT_REQUIRE_ZLIB=ON \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
  stamp freetype "$version"
)

# SQLite's one-file amalgamation is generated from its sources by a native build (tclsh),
# then compiled without threads: the browser build has one thread.
build_sqlite() (
  version=$(src_version sqlite3)
  built sqlite3 "$version" && exit 0
  echo "web: building sqlite3 $version"
  cd "$(unpack sqlite3 "$(fetch_src sqlite3 "$version")")"
  mkdir -p bld && cd bld
  quiet ../configure --disable-tcl
  quiet make -j "$jobs" sqlite3.c
  quiet emcc $cflags -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -c sqlite3.c -o sqlite3.o
  rm -f "$prefix/lib/libsqlite3.a"
  quiet emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
  cp sqlite3.h sqlite3ext.h "$prefix/include/"
  pc_file sqlite3 "${version%%-*}" -lsqlite3
  stamp sqlite3 "$version"
)

build_pugixml() (
  version=$(src_version pugixml)
  built pugixml "$version" && exit 0
  echo "web: building pugixml $version"
  cmake_build "$(unpack pugixml "$(fetch_src pugixml "$version")")" -DPUGIXML_BUILD_TESTS=OFF
  stamp pugixml "$version"
)

# pixman with meson, every SIMD path off: none of them is WebAssembly's.
build_pixman() (
  version=$(src_version pixman)
  built pixman "$version" && exit 0
  echo "web: building pixman $version"
  cd "$(unpack pixman "$(fetch_src pixman "$version")")"
  # Its build takes threads wherever the compiler has them, which would make the whole game
  # a threaded build; its caches live in __thread variables, which need no threads here.
  sed -i "s/^dep_threads = dependency('threads')/dep_threads = dependency('', required : false)/" \
    meson.build
  cat >emscripten.cross <<EOF
[binaries]
c = 'emcc'
ar = 'emar'
[host_machine]
system = 'emscripten'
cpu_family = 'wasm32'
cpu = 'wasm32'
endian = 'little'
EOF
  off=()
  for o in loongson-mmi mmx sse2 ssse3 vmx arm-simd neon a64-neon iwmmxt mips-dspr2 openmp gtk \
           libpng tests gnu-inline-asm; do off+=("-D$o=disabled"); done
  quiet meson setup build . --cross-file emscripten.cross --prefix "$prefix" --libdir lib \
    --buildtype release --default-library static -Dc_args="$cflags" -Dtimers=false "${off[@]}"
  quiet meson compile -C build -j "$jobs"
  quiet meson install -C build
  stamp pixman "$version"
)

started=$(date +%s)
rm -rf "$cache/build" && mkdir -p "$cache/build"
build_zlib
build_freetype
build_sqlite
build_pugixml
build_pixman
build_libdeflate
rm -rf "$cache/build"
echo "web: libraries ready in $prefix ($(($(date +%s) - started)) s)"

# [pack] -------------------------------------------------------------------------------------
# Drawn natively by the asset generator, as every native build draws it. The native game walks
# the menus and plays each level's script to say which files each part of the streamed pack
# holds (and the smoke test compares the browser's picture with its own); the icon tool draws
# the site's icons.
native_targets=(assets duskfell duskfell_icon)
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs" --target "${native_targets[@]}"
pack=$root/build/dev/assets

# [game] -------------------------------------------------------------------------------------
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs" --target duskfell_web

# [site] -------------------------------------------------------------------------------------
# The page, the game and the pack, ready for any static web server.
site=$root/build/web/site
rm -rf "$site" && mkdir -p "$site/icons"
cp web/page/index.html web/page/page.js web/page/stream.js web/page/manifest.webmanifest \
   build/web/web/duskfell.js build/web/web/duskfell.wasm "$site/"
icon=$root/build/dev/tools/duskfell_icon
for px in 32 192 512; do "$icon" "$px" "$site/icons/icon-$px.png"; done
"$icon" 512 "$site/icons/icon-maskable-512.png" full-bleed
"$icon" 180 "$site/icons/icon-touch-180.png" full-bleed
[ -f "$pack/THIRD-PARTY-NOTICES.txt" ] && cp "$pack/THIRD-PARTY-NOTICES.txt" "$site/"
node web/site/pack_site.js "$pack" "$root/build/dev/desktop/duskfell" tests/qa "$site" --jobs "$jobs"
size() { du -k --apparent-size "$1" | cut -f1; }
echo "web: site in $site: wasm $(size "$site/duskfell.wasm") KiB" \
     "($(gzip -9 -c "$site/duskfell.wasm" | wc -c | awk '{printf "%d", $1 / 1024}') KiB gzipped)," \
     "pack $(du -sk --apparent-size "$site/pack" | cut -f1) KiB"

# [play] -------------------------------------------------------------------------------------
if ((smoke)); then
  native=$root/build/dev/desktop/duskfell
  # Frame costs are compared with the optimised native build, not the debug one.
  if ((figures)); then
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$jobs" --target duskfell
    native=$root/build/release/desktop/duskfell
  fi
  smoke_args=("$site" "$native")
  ((figures)) && smoke_args+=(--figures)
  node web/smoke/smoke.js "${smoke_args[@]}"
fi
if [ -n "$serve" ]; then
  exec node web/smoke/serve.js "$site" "$serve"
fi
