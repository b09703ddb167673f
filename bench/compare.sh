#!/usr/bin/env bash
# compare.sh -- two builds of aerovant-bench side by side: runs them alternately, RUNS times each per
# airplane, and prints the median time of every stage and the whole pass's ratio to the page clear.
#
#   bench/compare.sh OLD-BENCH NEW-BENCH [RUNS] [AIRPLANE-FILE...]
# Defaults: 5 runs; planes/default.txt, planes/sport.txt and planes/glider.txt. OLD_LABEL and
# NEW_LABEL name the two columns (before, after); STAT=min takes the fastest run of each instead of the
# median (steadier on a machine that other work keeps busy).
set -euo pipefail
old=$1 new=$2
runs=${3:-5}
shift $(($# < 3 ? $# : 3))
planes=("$@")
[ ${#planes[@]} -gt 0 ] || planes=(planes/default.txt planes/sport.txt planes/glider.txt)

stages="page clear|readControls|stepFlight|updateView|drawFrame|whole pass"
# One run's figures as lines "stage<TAB>ns", the ratio as "ratio<TAB>R".
figures() {
    "$1" "$2" 2>/dev/null | awk -v stages="$stages" '
        BEGIN { n = split(stages, s, "|"); for (i = 1; i <= n; i++) want[s[i]] = 1 }
        /manual_time/ { name = $0; sub(/\/iterations.*/, "", name)
                        if (name in want) { line = $0; sub(/.*manual_time +/, "", line); split(line, f, " ")
                                            printf "%s\t%s\n", name, f[1] } }
        /^whole pass \/ page clear:/ { printf "ratio\t%s\n", $NF }'
}

median() {
    if [ "${STAT:-median}" = min ]; then sort -g | head -n 1; return; fi
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for plane in "${planes[@]}"; do
    for ((i = 0; i < runs; i++)); do
        figures "$old" "$plane" >>"$tmp/old"
        figures "$new" "$plane" >>"$tmp/new"
    done
    echo "airplane: $plane (${STAT:-median}s of $runs alternated runs, ns)"
    printf "  %-14s %10s %10s\n" stage "${OLD_LABEL:-before}" "${NEW_LABEL:-after}"
    IFS='|' read -r -a names <<<"$stages"
    declare -A before=() after=()
    for name in "${names[@]}"; do
        before[$name]=$(awk -F'\t' -v n="$name" '$1 == n { print $2 }' "$tmp/old" | median)
        after[$name]=$(awk -F'\t' -v n="$name" '$1 == n { print $2 }' "$tmp/new" | median)
        printf "  %-14s %10s %10s\n" "$name" "${before[$name]}" "${after[$name]}"
    done
    # The ratio of the two figures above (the benchmark's own last line, of each run, varies more).
    ratio() { awk -v p="$1" -v c="$2" 'BEGIN { printf "%.2f", p / c }'; }
    printf "  %-14s %10s %10s\n" "pass / clear" "$(ratio "${before[whole pass]}" "${before[page clear]}")" \
        "$(ratio "${after[whole pass]}" "${after[page clear]}")"
    rm -f "$tmp/old" "$tmp/new"
done
