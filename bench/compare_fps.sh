#!/usr/bin/env bash
# compare_fps.sh -- the replay tool's frames per second (--stats, no pictures) of two builds side by
# side: a 30,000-frame flight of each airplane (a 3,000-frame script of take-offs, climbs, turns, zooms,
# dives and resets, ten times over), run alternately RUNS times; prints the medians and their ratio.
#
#   bench/compare_fps.sh OLD-REPLAY NEW-REPLAY [RUNS] [AIRPLANE-FILE...]
# STAT=max takes the fastest run of each instead of the median (steadier on a busy machine).
set -euo pipefail
cd "$(dirname "$0")/.."
old=$1 new=$2
runs=${3:-5}
shift $(($# < 3 ? $# : 3))
planes=("$@")
[ ${#planes[@]} -gt 0 ] || planes=(planes/default.txt planes/sport.txt planes/glider.txt)

script="0 s 100 2222222 118 88 200 8 250 44 256 5 330 66 336 5 420 4 426 5 470 6 476 5 700 i 701 s
        800 2222222 818 88 900 + 950 8 1000 444 1010 5 1100 666 1110 5 1200 + 1300 888 1400 i 1401 s
        1500 22222222 1600 - 1700 44 1710 5 1800 x 2000 i 2001 s 2100 2222222 2200 ++ 2300 66 2310 5
        2500 88888 2700 i"
keys=""
for ((base = 0; base < 30000; base += 3000)); do
    set -- $script
    while [ $# -ge 2 ]; do
        keys+="@$((base + $1)) $2 "
        shift 2
    done
done

fps() { "$1" "$2" --frames 30000 --stats --keys "$keys" 2>&1 >/dev/null | sed -n 's/.*frames per second: //p'; }
median() {
    if [ "${STAT:-median}" = max ]; then sort -g | tail -n 1; return; fi
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

for plane in "${planes[@]}"; do
    a=() b=()
    for ((i = 0; i < runs; i++)); do
        a+=("$(fps "$old" "$plane")")
        b+=("$(fps "$new" "$plane")")
    done
    ma=$(printf '%s\n' "${a[@]}" | median)
    mb=$(printf '%s\n' "${b[@]}" | median)
    printf '%s: before %s, after %s frames per second (%ss of %d alternated runs): %.2f x\n' \
        "$plane" "$ma" "$mb" "${STAT:-median}" "$runs" "$(awk -v a="$ma" -v b="$mb" 'BEGIN { print b / a }')"
done
