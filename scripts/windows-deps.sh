#!/usr/bin/env bash
# windows-deps.sh -- builds SDL2, zlib, libpng and GoogleTest for 64-bit Windows (static libraries,
# with the mingw-w64 toolchain) from Debian's own source packages, once, into a cache folder outside
# the clone, and prints that folder (the prefix for CMAKE_PREFIX_PATH) on standard output.
#
# The folder's name carries the source packages' versions and a digest of this recipe and the
# compiler's version, so a new Debian version or a changed recipe builds afresh beside the old one.
# The deb-src entry stays private to the build: apt's own lists and configuration are not touched
# and no root is needed.
#   AEROVANT_CACHE   the cache root (default ${XDG_CACHE_HOME:-$HOME/.cache}/aerovant)
#   JOBS             parallel compile jobs (default: nproc)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cache=${AEROVANT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/aerovant}
jobs=${JOBS:-$(nproc)}
toolchain=$here/cmake/mingw-w64-x86_64.cmake
packages=(libsdl2 zlib libpng1.6 googletest)

log() { echo "windows-deps: $*" >&2; }

# apt with only our source list, lists and cache in the cache folder.
aptdir=$cache/apt
mkdir -p "$aptdir/lists/partial" "$aptdir/archives/partial"
cat >"$aptdir/debian-src.sources" <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$aptdir" -o "Dir::State::Lists=$aptdir/lists"
    -o "Dir::Cache=$aptdir/cache" -o Debug::NoLocking=1 -o APT::Sandbox::User="$(id -un)")
if ! apt-get "${apt_options[@]}" -qq update >&2; then
    # Offline: the lists of an earlier run still name the versions of the folder it built.
    ls "$aptdir"/lists/*Sources* >/dev/null 2>&1 || { log "cannot reach Debian's source lists"; exit 1; }
    log "apt-get update failed; using the lists of an earlier run"
fi

version_of() {
    apt-cache "${apt_options[@]}" showsrc --only-source "$1" | awk '/^Version:/ { print $2; exit }'
}
key=""
for pkg in "${packages[@]}"; do
    v=$(version_of "$pkg")
    [ -n "$v" ] || { log "no source package $pkg in the lists"; exit 1; }
    v=${v#*:}
    key+="${pkg}_${v//\~/.}-"
done
recipe=$( { cat "$0" "$toolchain"; x86_64-w64-mingw32-gcc-posix --version | head -1; } | sha256sum | cut -c1-10)
prefix=$cache/windows-deps-${key}${recipe}
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

log "building into $prefix"
start=$SECONDS
work=$(mktemp -d "$cache/build.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage=$work/prefix
mkdir -p "$work/src" "$stage/licenses"
(cd "$work/src" && apt-get "${apt_options[@]}" -qq source --download-only "${packages[@]}" >&2)
for dsc in "$work"/src/*.dsc; do
    (cd "$work/src" && dpkg-source --no-check -x "$dsc" >/dev/null)
done
srcdir() { find "$work/src" -maxdepth 1 -type d -name "$1-*" | head -1; }

cmake_build() {   # cmake_build SOURCE NAME OPTION...
    local source=$1 name=$2
    shift 2
    cmake -S "$source" -B "$work/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_PREFIX_PATH="$stage" \
        -DCMAKE_FIND_ROOT_PATH="$stage;/usr/x86_64-w64-mingw32" "$@" >/dev/null
    cmake --build "$work/build-$name" -j "$jobs" >/dev/null
    cmake --install "$work/build-$name" >/dev/null
}

# zlib: its library sources compiled straight into a static library (Debian's source leaves out
# zlib's own Windows makefiles).
zlib=$(srcdir zlib)
mkdir -p "$work/build-zlib"
(cd "$work/build-zlib" &&
    printf '%s\n' adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees \
        trees uncompr zutil | xargs -P "$jobs" -I{} x86_64-w64-mingw32-gcc-posix -O2 -c "$zlib/{}.c" -o {}.o &&
    x86_64-w64-mingw32-ar rcs libz.a ./*.o)
install -D -m 644 "$work/build-zlib/libz.a" "$stage/lib/libz.a"
install -D -m 644 -t "$stage/include" "$zlib/zlib.h" "$zlib/zconf.h"
cp "$zlib/LICENSE" "$stage/licenses/zlib.txt"

# libpng: the static library only, over that zlib.
png=$(srcdir libpng1.6)
cmake_build "$png" png -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_INCLUDE_DIR="$stage/include" -DZLIB_LIBRARY="$stage/lib/libz.a"
cp "$png/LICENSE" "$stage/licenses/libpng.txt"

# SDL2: video, events, joystick and game controller, timers and threads. No audio, sensors,
# haptics, power, locale or Vulkan: the program uses none of them.
sdl=$(srcdir libsdl2)
cmake_build "$sdl" sdl -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    -DSDL_AUDIO=OFF -DSDL_SENSOR=OFF -DSDL_HAPTIC=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF \
    -DSDL_VULKAN=OFF -DSDL_OPENGLES=OFF -DSDL_WASAPI=OFF -DSDL_CCACHE=OFF -DSDL_OFFSCREEN=OFF
cp "$sdl/LICENSE.txt" "$stage/licenses/SDL2.txt"

# GoogleTest for the unit tests built for Windows (not shipped).
gtest=$(srcdir googletest)
cmake_build "$gtest" gtest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF

echo "${packages[*]}" >"$stage/.packages"
touch "$stage/.complete"
rm -rf "$prefix"
mv "$stage" "$prefix"
log "built in $((SECONDS - start)) s"
echo "$prefix"
