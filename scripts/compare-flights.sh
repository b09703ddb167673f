#!/usr/bin/env bash
# compare-flights.sh -- long scripted flights (take-offs, crashes, resets, a joystick over its whole
# range, extreme zoom both ways) replayed by two builds of aerovant-replay; their traces and pictures
# and recordings must be identical byte for byte. Then airplanes with each number at an extreme
# (infinite, so that the state turns NaN at once, or subnormal), whose recordings must also replay
# exactly on the other build, in both directions.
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
    "${emulator[@]}" "$bin" "$@" --trace "$out/trace.csv" --png "$out/png" --every 25 --record "$out/flight" >/dev/null
}

status=0
quiet=
# Traces, pictures and recordings of both builds, byte for byte.
flight() {   # NAME ARGS...
    local name=$1
    shift
    emulator=()
    run "$name" "$reference" "$scratch/$name-reference" "$@"
    emulator=("${extra[@]}")
    run "$name" "$tool" "$scratch/$name-other" "$@"
    if cmp -s "$scratch/$name-reference/trace.csv" "$scratch/$name-other/trace.csv" &&
        cmp -s "$scratch/$name-reference/flight" "$scratch/$name-other/flight" &&
        diff -r -q "$scratch/$name-reference/png" "$scratch/$name-other/png" >/dev/null; then
        [ -n "$quiet" ] || echo "flight $name: $(($(wc -l <"$scratch/$name-reference/trace.csv") - 1)) passes," \
            "$(ls "$scratch/$name-reference/png" | wc -l) pictures and the recording identical"
    else
        echo "flight $name: DIFFERS"
        diff "$scratch/$name-reference/trace.csv" "$scratch/$name-other/trace.csv" | head -5 || true
        cmp "$scratch/$name-reference/flight" "$scratch/$name-other/flight" || true
        diff -r -q "$scratch/$name-reference/png" "$scratch/$name-other/png" | head -5 || true
        status=1
    fi
}
extra=("$@")

# Each build replays the other's recording of the flight: it must replay exactly.
crossReplay() {   # NAME
    local name=$1
    if ! "$reference" --flight "$scratch/$name-other/flight" >/dev/null 2>"$scratch/$name.log" ||
        ! "${extra[@]}" "$tool" --flight "$scratch/$name-reference/flight" >/dev/null 2>>"$scratch/$name.log"; then
        echo "flight $name: a recording does not replay exactly on the other build"
        cat "$scratch/$name.log"
        status=1
    fi
}

# The flights are shared out among lanes side by side (one flight after another in each lane), as many
# as there are processors, up to four; each lane's messages are shown when all are done.
lanes=$(nproc)
((lanes <= 4)) || lanes=4
lane() {   # LANE: the flights numbered LANE, LANE + lanes, ...
    local n=0
    mine() { (((n++) % lanes == $1)); }
    if mine "$1"; then flight keyboard --frames 1600 --keys "$keyboard"; fi
    if mine "$1"; then
        flight joystick "$root/tests/golden/joystick.plane" --frames 1500 --keys "$stickKeys" --joystick "$joystick"
    fi
    if mine "$1"; then flight glider "$root/tests/golden/glider.plane" --frames 800 --keys "$glider"; fi
    # Each of the seven numbers in turn at an extreme, the others the defaults, with the joystick on:
    # keys, stick readings over the range, a failing reading and resets.
    local defaults=(0.005 0.01 0.001 0.01 0.2 0.1 256)
    local extremeKeys="y @0 s @20 2222 @60 44 @80 5 @100 66 @120 8888 @150 i @160 s 22 @200 zx @230 j @240 j @260 i @299 q"
    local extremeStick="50,50,60,1,1 @10 0,100,0,1,1 @40 100,0,60,0,1 @70 50,50,30,1,0 @90 off @120 20,80,10,1,1"
    quiet=1
    for line in 1 2 3 4 5 6 7; do
        for value in 1e309 -1e309 1e-310; do
            mine "$1" || continue
            plane="$scratch/extreme-$line$value.plane"
            for ((i = 1; i <= 7; i++)); do
                if ((i == line)); then echo "$value"; else echo "${defaults[i - 1]}"; fi
            done >"$plane"
            echo "J" >>"$plane"
            args=("$plane" --frames 300 --keys "$extremeKeys" --joystick "$extremeStick")
            flight "extreme-$line$value" "${args[@]}"
            crossReplay "extreme-$line$value"
            echo "extreme" >>"$scratch/extremes-$1"
        done
    done
    exit $status
}
pids=()
for ((l = 0; l < lanes; l++)); do
    lane "$l" >"$scratch/lane-$l.log" 2>&1 &
    pids+=($!)
done
for l in "${!pids[@]}"; do
    wait "${pids[$l]}" || status=1
    cat "$scratch/lane-$l.log"
done
extremes=$(cat "$scratch"/extremes-* 2>/dev/null | wc -l)
echo "extreme airplanes: $extremes flights compared, their recordings replayed both ways"
[ "$extremes" -eq 21 ] || { echo "extreme airplanes: 21 expected"; status=1; }
exit $status
