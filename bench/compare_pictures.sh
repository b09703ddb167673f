#!/usr/bin/env bash
# compare_pictures.sh -- two builds of aerovant-replay over the same flights, a PNG of every frame from
# each, compared file by file: the golden flights' scripts and three long flights (3,000 frames each of
# the default, sport and glider airplanes). Prints one line per flight; exits 1 when any picture differs.
#
#   bench/compare_pictures.sh OLD-REPLAY NEW-REPLAY
set -uo pipefail
cd "$(dirname "$0")/.."
old=$1 new=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

flight() {   # NAME ARGUMENTS...
    local name=$1
    shift
    mkdir -p "$work/$name/old" "$work/$name/new"
    "$old" "$@" --png "$work/$name/old" >/dev/null 2>&1
    "$new" "$@" --png "$work/$name/new" >/dev/null 2>&1
    local count
    count=$(find "$work/$name/old" -name '*.png' | wc -l)
    if [ "$count" -gt 0 ] && diff -rq "$work/$name/old" "$work/$name/new" >/dev/null; then
        echo "$name: $count pictures, all byte-identical"
    else
        echo "$name: pictures differ"
        status=1
    fi
    rm -rf "${work:?}/$name"
}

g=tests/golden
flight default-golden --frames 600 --keys "y @0 s @100 2222222 @118 88 @150 + @170 - @200 8 @250 44 @256 5 @330 66 @336 5 @380 x888 @480 8s @500 i @510 s @540 q"
flight glider-golden $g/glider.plane --frames 700 --keys "@0 22 @120 44 @124 5 @150 \\0H A @200 66 @204 5 @260 zzzz @420 x @440 i @441 22 @470 + @500 \\e"
flight joystick-golden $g/joystick.plane --frames 600 --keys "@205 8 @480 i @500 j @510 j @530 q" --joystick \
    "50,50,60,1,1 @0 50,50,0,1,1 @100 50,70,0,1,1 @112 50,62,0,1,1 @150 50,62,0,0,1 @152 50,62,0,1,1 @200 50,58,0,1,1 @250 46,58,0,1,1 @256 50,58,0,1,1 @330 54,58,0,1,1 @336 50,58,0,1,1 @360 50,58,0,0,0 @361 50,58,0,1,1 @380 50,30,60,1,1 @420 off @490 50,50,30,1,1 @505 50,50,60,1,1"
long="@0 s @100 2222222 @118 88 @200 8 @250 44 @256 5 @330 66 @336 5 @420 4 @426 5 @470 6 @476 5 @700 i @701 s
      @800 2222222 @818 88 @900 + @950 8 @1000 444 @1010 5 @1100 666 @1110 5 @1200 + @1300 888 @1400 i @1401 s
      @1500 22222222 @1600 - @1700 44 @1710 5 @1800 x @2000 i @2001 s @2100 2222222 @2200 ++ @2300 66 @2310 5
      @2500 88888 @2700 i"
for plane in default sport glider; do
    flight "long-$plane" "planes/$plane.txt" --frames 3000 --keys "$(echo $long)"
done
exit $status
