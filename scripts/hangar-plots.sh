#!/usr/bin/env bash
# hangar-plots.sh [BUILD-DIR] -- redraws docs/plot-NAME.svg, the picture in docs/airplane-files.md of
# each shipped airplane's scripted flight (tests/hangar/flights.txt), with the replay tool of BUILD-DIR
# (build).
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${1:-build}/aerovant-replay
while read -r file frames keys; do
    [[ -z $file || $file == \#* ]] && continue
    "$tool" "planes/$file" --frames "$frames" --keys "$keys" --plot "docs/plot-${file%.txt}.svg"
    echo "docs/plot-${file%.txt}.svg"
done < tests/hangar/flights.txt
