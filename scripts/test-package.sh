#!/usr/bin/env bash
# test-package.sh -- the Debian package: builds it with CPack, unpacks it into a temporary folder, checks
# its files and declared dependencies, runs the unpacked replay tool on hangar airplanes named without
# a path, and validates the desktop entry. Prints the package's files and size. A stage of test.sh.
#   scripts/test-package.sh [BUILD-DIR]
# BUILD-DIR: a Release build folder to package (test.sh gives the release stage's build-test/); without
# it the script configures and builds build-package/, without the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-package}
if [ $# -eq 0 ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
[ "$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$dir/CMakeCache.txt")" = Release ] ||
    { echo "test-package: $dir is not a Release build"; exit 1; }
cmake --build "$dir" -j "$(nproc)"
rm -f "$dir"/aerovant_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
debs=("$dir"/aerovant_*.deb)
deb=${debs[0]}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp/root"
usr=$tmp/root/usr

fail() { echo "test-package: $*" >&2; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libpng; do
    [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
for file in bin/aerovant bin/aerovant-replay share/applications/aerovant.desktop \
    share/icons/hicolor/256x256/apps/aerovant.png share/man/man6/aerovant.6 share/man/man1/aerovant-replay.1 \
    share/aerovant/planes/{default,trainer,glider,sport,bigwing,dart}.txt; do
    [ -f "$usr/$file" ] || fail "missing $file"
done
[ "$(head -c 8 "$usr/share/icons/hicolor/256x256/apps/aerovant.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "the icon is not a PNG"
desktop-file-validate "$usr/share/applications/aerovant.desktop"

# From a folder without airplane files, a bare name finds the unpacked hangar.
mkdir "$tmp/elsewhere"
cd "$tmp/elsewhere"
described=$("$usr/bin/aerovant-replay" glider --describe) || fail "the glider does not describe as flying: $described"
[[ $described == *"airplane file: $usr/share/aerovant/planes/glider.txt"* ]] || fail "glider not found: $described"
"$usr/bin/aerovant-replay" trainer.txt --frames 3600 --trace trace.csv \
    --keys '@0 s2222 @67 xaaaaaaaa @292 44445 @915 66665 @1107 xaaaaaa @2187 x'
rows=$(($(wc -l < trace.csv) - 1))
[ "$rows" -eq 3600 ] || fail "the trainer flew $rows passes, not 3600"
# The last row: not crashed, standing on the ice.
last=$(tail -n 1 trace.csv)
IFS=, read -r -a fields <<< "$last"
[ "${fields[22]}" = 0 ] && [ "${fields[23]}" = 0 ] || fail "the trainer did not land: $last"
cd - >/dev/null

echo "package: $deb, $(stat -c %s "$deb") bytes, Installed-Size $(dpkg-deb -f "$deb" Installed-Size) KiB"
echo "Depends: $depends"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print "  " $3, $6}'
