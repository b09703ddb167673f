#!/usr/bin/env bash
# compare-flights.sh -- long scripted flights (take-offs, crashes, resets, a joystick over its whole
# range, extreme zoom both ways) replayed by two builds of aerovant-replay; their traces and pictures
# must be identical byte for byte.
#   scripts/compare-flights.sh REFERENCE-TOOL TOOL [EMULATOR ARGS...]
# The reference is the native x86-64 build; TOOL is the portable or the aarch64 build, run through
# the emulator when one is given.
set -euo pipefail
reference=$1
tool=$2
shift 2
root="$(cd "$(dirname "$0")/.." && pwd)"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

zoomIn=$(printf '+%.0s' $(seq 30))
zoomOut=$(printf -- '-%.0s' $(seq 60))

# Keys: three take-offs, each climbing, turning, diving into the ice and reset, the first with the
# view zoomed far in, the second far out, the third further in still; then the throttle keys.
segment() {   # FIRST-PASS ZOOM-KEYS
    local b=$1
    echo "@$b s @$((b + 100)) 2222222 @$((b + 118)) 88 @$((b + 150)) $2 @$((b + 200)) 8 @$((b + 250)) 44" \
        "@$((b + 256)) 5 @$((b + 330)) 66 @$((b + 336)) 5 @$((b + 380)) x888 @$((b + 480)) 8s @$((b + 500)) i"
}
keyboard="y $(segment 0 "$zoomIn") $(segment 520 "$zoomOut") $(segment 1040 "$zoomIn$zoomIn") @1560 a a z @1600 q"

# A joystick swept over its range, with the buttons, the lever and a failing reading.
joystick="50,50,60,1,1"
for ((n = 0; n < 1500; n += 10)); do
    ax=$(((n * 7) % 101)); ay=$(((n * 13) % 101)); by=$(((n * 3) % 61)); b1=$(((n / 10) % 7 == 0 ? 0 : 1))
    b2=$(((n / 10) % 11 == 0 ? 0 : 1))
    joystick+=" @$n $ax,$ay,$by,$b1,$b2"
    if ((n % 370 == 0 && n > 0)); then joystick+=" @$((n + 5)) off"; fi
done
stickKeys="@300 $zoomIn @500 i @700 $zoomOut @800 j @850 j @1000 i @1200 $zoomIn @1499 q"

glider="@0 22 @40 $zoomIn @120 44 @124 5 @200 66 @204 5 @260 zzzz @420 x @440 i @441 22 @470 $zoomOut $zoomOut
 @600 i @601 8888 @800 \\e"

run() {   # NAME TOOL OUT [ARGS...]
    local name=$1 bin=$2 out=$3
    shift 3
    mkdir -p "$out/png"
    "${emulator[@]}" "$bin" "$@" --trace "$out/trace.csv" --png "$out/png" --every 25 >/dev/null
}

status=0
flight() {   # NAME ARGS...
    local name=$1
    shift
    emulator=()
    run "$name" "$reference" "$scratch/$name-reference" "$@"
    emulator=("${extra[@]}")
    run "$name" "$tool" "$scratch/$name-other" "$@"
    if cmp -s "$scratch/$name-reference/trace.csv" "$scratch/$name-other/trace.csv" &&
        diff -r -q "$scratch/$name-reference/png" "$scratch/$name-other/png" >/dev/null; then
        echo "flight $name: $(($(wc -l <"$scratch/$name-reference/trace.csv") - 1)) passes," \
            "$(ls "$scratch/$name-reference/png" | wc -l) pictures identical"
    else
        echo "flight $name: DIFFERS"
        diff "$scratch/$name-reference/trace.csv" "$scratch/$name-other/trace.csv" | head -5 || true
        diff -r -q "$scratch/$name-reference/png" "$scratch/$name-other/png" | head -5 || true
        status=1
    fi
}
extra=("$@")

flight keyboard --frames 1600 --keys "$keyboard"
flight joystick "$root/tests/golden/joystick.plane" --frames 1500 --keys "$stickKeys" --joystick "$joystick"
flight glider "$root/tests/golden/glider.plane" --frames 800 --keys "$glider"
exit $status
