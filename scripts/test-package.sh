#!/usr/bin/env bash
# test-package.sh -- the Debian package: builds it with CPack twice, in two folders, with dpkg-buildflags'
# hardening and SOURCE_DATE_EPOCH from the last commit, and compares the two packages' bytes; runs
# lintian --pedantic on it (no error or warning; every other tag it gives explained in
# docs/packaging.md), validates the AppStream metainfo and the desktop entry, unpacks it and checks its
# files (the programs in /usr/games, the hangar in /usr/share/games/aerovant/planes, gzipped manual
# pages, the machine-readable copyright file, the icons at every size), its declared dependencies and
# the hardening of its binaries, and flies the trainer with the unpacked replay tool from an empty
# folder, the airplane named without a path; installs it as README.md says, starts it from its desktop
# entry in a window (tests/installed_window.py) and purges it again. Prints the package's files and
# size. A stage of test.sh.
#   scripts/test-package.sh [INSTALL-BUILD-DIR]      (JOBS: parallel compile jobs, default nproc)
# INSTALL-BUILD-DIR: a built folder of the plain layout (test.sh gives the release stage's build-test/):
# cmake --install of it into a temporary prefix finds the hangar in share/aerovant/planes as well.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
fail() { echo "test-package: $*" >&2; exit 1; }

# The same bytes from every build of the same commit.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || echo 1798761600)
export SOURCE_DATE_EPOCH
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
build_package() {
    local dir=$1
    rm -rf "$dir"
    # The build folder's name out of the binaries (its debugging notes go into the build id).
    local map="-ffile-prefix-map=$root/$dir=build"
    CFLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags $map" CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags $map" \
        LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
        cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DAEROVANT_DEBIAN_LAYOUT=ON >/dev/null
    cmake --build "$dir" -j "${JOBS:-$(nproc)}" >/dev/null
    local made
    made=$(cd "$dir" && cpack -G DEB 2>&1) || fail "cpack in $dir:"$'\n'"$made"
}
build_package build-package/a
build_package build-package/b
debs=(build-package/a/aerovant_*.deb)
deb=${debs[0]}
other=build-package/b/$(basename "$deb")
[ -f "$other" ] || fail "the second build made no $(basename "$deb")"
cmp "$deb" "$other" || fail "two builds of the same commit differ: $deb and $other (diffoscope tells where)"

# lintian: no error, no warning; every tag it gives (informational and pedantic) is explained in
# docs/packaging.md.
findings=$(lintian --pedantic --display-info --fail-on error,warning "$deb" 2>&1) ||
    fail "lintian has errors or warnings (or did not run):"$'\n'"$findings"
grep -q '^[EW]: ' <<< "$findings" && fail "lintian has errors or warnings:"$'\n'"$findings"
for tag in $(sed -n 's/^[IPX]: [^ ]* \([a-z0-9-]*\).*/\1/p' <<< "$findings" | sort -u); do
    grep -q "\`$tag\`" docs/packaging.md || fail "lintian's tag $tag is not explained in docs/packaging.md"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp/root"
usr=$tmp/root/usr

appstreamcli validate --pedantic --no-net "$usr"/share/metainfo/*.metainfo.xml >/dev/null ||
    fail "appstreamcli: $(appstreamcli validate --pedantic --no-net "$usr"/share/metainfo/*.metainfo.xml)"
desktop-file-validate "$usr/share/applications/aerovant.desktop"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libpng; do
    [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
version=$(dpkg-deb -f "$deb" Version)
for file in games/aerovant games/aerovant-replay share/applications/aerovant.desktop \
    share/man/man6/aerovant.6.gz share/man/man1/aerovant-replay.1.gz \
    share/doc/aerovant/copyright share/doc/aerovant/changelog.Debian.gz \
    share/games/aerovant/planes/{default,trainer,glider,sport,bigwing,dart}.txt; do
    [ -f "$usr/$file" ] || fail "missing $file"
done
for size in 16 32 48 64 128 256 512; do
    icon=$usr/share/icons/hicolor/${size}x$size/apps/aerovant.png
    [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$icon is not a PNG"
    # The PNG's own width and height (IHDR, bytes 16 to 23).
    [ "$(od -An -tu1 -j 16 -N 8 "$icon" | awk '{print $3 * 256 + $4, $7 * 256 + $8}')" = "$size $size" ] ||
        fail "$icon is not $size x $size"
done
# One version everywhere: the programs', the changelog's and the metainfo's are the package's.
for program in aerovant aerovant-replay; do
    [ "$("$usr/games/$program" --version | head -n 1)" = "$program ${version%-*}" ] ||
        fail "$program --version is not ${version%-*}: $("$usr/games/$program" --version | head -n 1)"
done
[[ $(zcat "$usr/share/doc/aerovant/changelog.Debian.gz" | head -n 1) == "aerovant ($version) "* ]] ||
    fail "the changelog's last entry is not $version"
grep -q "<release version=\"${version%-*}\"" "$usr"/share/metainfo/*.metainfo.xml || fail "the metainfo's release is not ${version%-*}"
# The copyright file is machine-readable, with the licences of what the Windows programs link in.
copyright=$usr/share/doc/aerovant/copyright
head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not machine-readable"
for license in Expat Zlib libpng-2.0; do
    grep -qx "License: $license" "$copyright" || fail "the copyright file lacks the $license licence"
done
# Hardened and stripped: bound now, read-only relocations, position-independent, fortified, no .comment.
for program in aerovant aerovant-replay; do
    binary=$usr/games/$program
    # Each readelf's whole output first: grep -q ending early would fail the pipe.
    dynamic=$(readelf -d "$binary") segments=$(readelf -lW "$binary") header=$(readelf -h "$binary")
    symbols=$(readelf --dyn-syms -W "$binary") sections=$(readelf -SW "$binary")
    grep -q 'FLAGS.*BIND_NOW' <<< "$dynamic" || fail "$program is not linked with -z now"
    grep -q GNU_RELRO <<< "$segments" || fail "$program has no RELRO"
    grep -q 'DYN (Position-Independent Executable' <<< "$header" || fail "$program is not PIE"
    grep -q '__[a-z]*_chk@' <<< "$symbols" || fail "$program calls no fortified function"
    ! grep -q ' \.comment ' <<< "$sections" || fail "$program still has its .comment section"
done

# From a folder without airplane files, a bare name finds the unpacked hangar beside /usr/games.
mkdir "$tmp/elsewhere"
cd "$tmp/elsewhere"
described=$("$usr/games/aerovant-replay" glider --describe) || fail "the glider does not describe as flying: $described"
[[ $described == *"airplane file: $usr/share/games/aerovant/planes/glider.txt"* ]] || fail "glider not found: $described"
"$usr/games/aerovant-replay" trainer.txt --frames 3600 --trace trace.csv \
    --keys '@0 s2222 @67 xaaaaaaaa @292 44445 @915 66665 @1107 xaaaaaa @2187 x'
rows=$(($(wc -l < trace.csv) - 1))
[ "$rows" -eq 3600 ] || fail "the trainer flew $rows passes, not 3600"
# The last row: not crashed, standing on the ice.
last=$(tail -n 1 trace.csv)
IFS=, read -r -a fields <<< "$last"
[ "${fields[22]}" = 0 ] && [ "${fields[23]}" = 0 ] || fail "the trainer did not land: $last"

# The plain layout (cmake --install): bin/ and share/aerovant/planes, found the same way.
if [ $# -gt 0 ]; then
    cmake --install "$root/$1" --prefix "$tmp/plain" >/dev/null
    described=$("$tmp/plain/bin/aerovant-replay" dart --describe) || true
    [[ $described == *"airplane file: $tmp/plain/share/aerovant/planes/dart.txt"* ]] ||
        fail "the installed dart not found: $described"
    [ -f "$tmp/plain/share/doc/aerovant/LICENSE" ] || fail "cmake --install leaves out the licence"
fi
cd "$root"

# Installed as README.md says (its "sudo apt install ./build-package/a/..." line, word for word; sudo
# only when not root, and a wait for another apt's lock), then started as the desktop starts it: the
# installed entry's command in a window, the menu seen, Esc. Removed again (purged) however it ends.
# Left out, with the reason, where it cannot be done without harm: no root, or the package already
# installed (a person's own installation is not touched).
installed=""
if [ "$(id -u)" != 0 ] && ! sudo -n true 2>/dev/null; then
    installed="not installed (needs root or sudo without a password)"
elif [ "$(dpkg-query -W -f '${Status}' aerovant 2>/dev/null)" = "install ok installed" ]; then
    installed="not installed (aerovant is installed on this machine already; left as it is)"
fi
if [ -z "$installed" ]; then
    as_root=(); [ "$(id -u)" = 0 ] || as_root=(sudo -n)
    line=$(grep -o 'sudo apt install \./build-package/a/[^`]*\.deb' README.md) || fail "README.md names no apt install line"
    [ "${line#sudo apt install ./}" = "$deb" ] || fail "README.md installs ${line#sudo apt install ./}, the build makes $deb"
    purge() { "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=120 purge -y aerovant </dev/null >/dev/null 2>&1 || true; }
    trap 'purge; rm -rf "$tmp"' EXIT
    trap 'exit 1' INT TERM HUP
    read -r -a words <<< "${line#sudo }"
    made=$(DEBIAN_FRONTEND=noninteractive "${as_root[@]}" "${words[@]}" -o DPkg::Lock::Timeout=120 </dev/null 2>&1) ||
        fail "$line failed:"$'\n'"$made"
    [ -x /usr/games/aerovant ] && [ -f /usr/share/games/aerovant/planes/trainer.txt ] ||
        fail "$line did not install /usr/games/aerovant and the hangar"
    shot=${AEROVANT_KEEP:+--keep $AEROVANT_KEEP}
    # shellcheck disable=SC2086
    tests/installed_window.py /usr/share/applications/aerovant.desktop /usr/games/aerovant $shot ||
        fail "the installed desktop entry did not start the menu and quit on Esc"
    purge
    ! dpkg-query -W aerovant >/dev/null 2>&1 || fail "apt-get purge aerovant left it installed"
    trap 'rm -rf "$tmp"' EXIT
    installed="installed with $line, started from its desktop entry (menu, Esc, status 0), purged"
fi

echo "package: $deb, $(stat -c %s "$deb") bytes, Installed-Size $(dpkg-deb -f "$deb" Installed-Size) KiB," \
    "the same bytes from two builds"
echo "Depends: $depends"
echo "apt: $installed"
echo "lintian --pedantic: no error or warning; $(grep -c '^[IPX]: ' <<< "$findings" || true) other tags, each explained"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print "  " $3, $6}'
