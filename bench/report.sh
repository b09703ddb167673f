#!/usr/bin/env bash
# report.sh -- the whole performance table, before and after side by side, from one run.
#
#   bench/report.sh BEFORE-TREE [RUNS]        (RUNS: alternated runs of each figure, default 3)
#
# BEFORE-TREE is a source tree of the build to compare with (for example the tree of a commit:
# `git archive COMMIT | tar -x -C DIR`); this checkout is "after". In each tree the script builds
# what is missing: build-report/ (Release: the programs and the benchmark; the benchmark's source is
# this checkout's, copied into BEFORE-TREE, so that both sides run the same flights),
# build-report-portable/ (the replay tool with the software extended type) and build-report-web/ (the
# browser build and the WebAssembly replay tool). Every figure is measured before and after in
# alternation, the best of RUNS runs each (the fastest; for the window the least CPU), with the
# benchmarks and the replay tool pinned to core REPORT_CPU (default 7) by taskset. Prints the load of
# the machine at the start and the end, then the table (Markdown):
#   - pass / page clear per airplane (aerovant-bench: the whole pass against a full memset of the page,
#     both measured in the same run), as the benchmark library times them and as the mean of the flight
#     at the home zoom with each pass and each clear the fastest of five runs; the pass's fixed part and
#     its cost per 1000 drawn pixels, in page clears (the benchmark's least-squares line); the
#     airplanes of planes/ and sport-864, the sport airplane with the zoom it had before it was retuned
#     for a person's pace;
#   - the page clears: memset, the whole dirty page with the plain stores and with the widest (AVX2);
#   - the worst frames per airplane, of the benchmark's flight at the home zoom and of its zoomed
#     flights: median, p99, p99.9 and max of the pass (each pass the fastest of five runs), in page
#     clears;
#   - replay frames per second (30,000-frame flights): native, portable, WebAssembly under Node;
#   - the window at 933 x 700 under Xvfb (bench/window/bench_window.sh): CPU flying, CPU of the bare
#     full present of a still page, and their ratio;
#   - key to picture in the window (bench/window/key_to_picture.py), min / median / max;
#   - the browser in headless Chromium: CPU flying against a still canvas (bench/web/cpu.mjs) and key
#     to picture (bench/web/keys.mjs).
# Needs what the tests need (Xvfb, xdotool, python3-xlib, emscripten, node, chromium).
set -euo pipefail
cd "$(dirname "$0")/.."
after_tree=$PWD
before_tree=$(cd "${1:?usage: bench/report.sh BEFORE-TREE [RUNS]}" && pwd)
runs=${2:-3}
cpu=${REPORT_CPU:-7}
planes=(default trainer glider sport bigwing dart)
jobs=4

log() { echo "report: $*" >&2; }

# --- Builds -------------------------------------------------------------------------------------
build_tree() {   # TREE
    local tree=$1
    if [ "$tree" != "$after_tree" ]; then cp "$after_tree/bench/bench_frame.cpp" "$tree/bench/bench_frame.cpp"; fi
    log "building $tree"
    (cd "$tree" &&
        cmake -S . -B build-report -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null &&
        cmake --build build-report -j "$jobs" --target aerovant aerovant-present-floor aerovant-replay aerovant-bench >/dev/null &&
        cmake -S . -B build-report-portable -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
            -DAEROVANT_PORTABLE_EXTENDED=ON -DAEROVANT_DESKTOP=OFF >/dev/null &&
        cmake --build build-report-portable -j "$jobs" --target aerovant-replay >/dev/null &&
        NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build-report-web -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node >/dev/null &&
        NODE_PATH=/usr/share/nodejs cmake --build build-report-web -j "$jobs" >/dev/null)
}
build_tree "$before_tree"
build_tree "$after_tree"
(cd tests/web && [ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error >/dev/null)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
load_start=$(cut -d' ' -f1-3 /proc/loadavg)

pinned() { taskset -c "$cpu" "$@"; }
best_min() { sort -g | head -n 1; }
best_max() { sort -g | tail -n 1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
declare -A fig

# --- aerovant-bench: pass / clear, clears, worst frames ------------------------------------------
# One run's figures: "name value" lines.
bench_figures() {   # BENCH PLANE [OPTIONS]
    local bench=$1 plane=$2
    shift 2
    pinned "$bench" "$(plane_file "$plane")" "$@" 2>/dev/null | awk '
        /manual_time/ { name = $0; sub(/\/iterations.*/, "", name); gsub(/ /, "_", name)
                        line = $0; sub(/.*manual_time +/, "", line); split(line, f, " "); print name, f[1] }
        /^timed flights:/ { print "timed_clear", $(NF - 1) }
        /^pass, home zoom:/ { print "home_mean", $5; print "home_ratio", $8 }
        /^whole pass \/ page clear:/ { print "pass_ratio", $NF }
        /^pass cost:/ { print "cost_fixed", $13; print "cost_pixel", $17 }
        /^worst frame, (home zoom|zoomed flights):/ {
            flight = $0 ~ /home zoom/ ? "home" : "zoomed"
            for (i = 1; i < NF; i++) if ($i ~ /^(median|p99|p99\.9|max)$/ && !(($i) in seen)) {
                seen[$i] = 1; key = $i == "p99.9" ? "p999" : $i; print flight "_" key, $(i + 1) }
            delete seen }'
}
# The benchmark also flies the sport airplane as it was before its zoom was retuned from 864 to 1944
# for a person's pace (the same file with the old zoom): the close view makes every frame dearer.
plane_file() {   # PLANE
    if [ "$1" = sport-864 ]; then echo "$work/sport-864.txt"; else echo "planes/$1.txt"; fi
}
sed 's/^1944\([[:space:]]*zoom:\)/864\1/' planes/sport.txt >"$work/sport-864.txt"
grep -q '^864[[:space:]]*zoom:' "$work/sport-864.txt" || { log "planes/sport.txt has no zoom 1944 to undo"; exit 1; }
bench_planes=("${planes[@]}" sport-864)
for plane in "${bench_planes[@]}"; do
    log "aerovant-bench, $plane"
    for ((i = 0; i < runs; i++)); do
        bench_figures "$before_tree/build-report/bench/aerovant-bench" "$plane" >>"$work/bench-before-$plane"
        bench_figures "$after_tree/build-report/bench/aerovant-bench" "$plane" >>"$work/bench-after-$plane"
        bench_figures "$after_tree/build-report/bench/aerovant-bench" "$plane" --stores=plain >>"$work/bench-plain-$plane"
    done
    for side in before after plain; do
        for name in page_clear whole_pass page_clear,_dirty_whole timed_clear home_mean home_ratio pass_ratio \
            cost_fixed cost_pixel {home,zoomed}_{median,p99,p999,max}; do
            fig[$side,$plane,$name]=$(awk -v n="$name" '$1 == n { print $2 }' "$work/bench-$side-$plane" | best_min)
        done
    done
done

# --- Replay frames per second ------------------------------------------------------------------
fps_of() {   # LABEL BEFORE-REPLAY AFTER-REPLAY
    local label=$1
    local files=()
    for plane in "${planes[@]}"; do files+=("planes/$plane.txt"); done
    STAT=max bench/compare_fps.sh "$2" "$3" "$runs" "${files[@]}" 2>/dev/null | while read -r line; do
        plane=${line%%:*}
        plane=${plane##*/}
        plane=${plane%.txt}
        echo "$label $plane $(sed -n 's/.*before \([0-9.]*\), after \([0-9.]*\) frames.*/\1 \2/p' <<<"$line")"
    done
}
wrapper() {   # NAME COMMAND...: a script that runs the command pinned, with the arguments given
    printf '#!/bin/sh\nexec taskset -c %s %s "$@"\n' "$cpu" "${*:2}" >"$work/$1"
    chmod +x "$work/$1"
    echo "$work/$1"
}
log "replay frames per second"
{
    fps_of native "$(wrapper nb "$before_tree/build-report/aerovant-replay")" "$(wrapper na "$after_tree/build-report/aerovant-replay")"
    fps_of portable "$(wrapper pb "$before_tree/build-report-portable/aerovant-replay")" \
        "$(wrapper pa "$after_tree/build-report-portable/aerovant-replay")"
    fps_of wasm "$(wrapper wb /usr/bin/node "$before_tree/build-report-web/aerovant-replay.js")" \
        "$(wrapper wa /usr/bin/node "$after_tree/build-report-web/aerovant-replay.js")"
} >"$work/fps"

# --- The window ------------------------------------------------------------------------------------
log "the window"
for ((i = 0; i < runs; i++)); do
    for side in before after; do
        tree=$before_tree
        [ "$side" = after ] && tree=$after_tree
        TASKSET_CPU=$cpu bench/window/bench_window.sh "$tree/build-report" 10 2>/dev/null |
            awk -v s="$side" '$1 == "aerovant" || $1 == "floor" { print s, $1, $2 }' >>"$work/window"
    done
done
for side in before after; do
    for program in aerovant floor; do
        fig[$side,window,$program]=$(awk -v s="$side" -v p="$program" '$1 == s && $2 == p { print $3 }' "$work/window" | best_min)
    done
done
log "key to picture"
bench/window/key_to_picture.py --presses 60 --taskset "$cpu" "$before_tree/build-report/aerovant" \
    "$after_tree/build-report/aerovant" >"$work/keys"

# --- The browser -----------------------------------------------------------------------------------
# The served folder of a tree's browser build (site/, or the build folder itself in older trees), and
# a build folder as bench/web/cpu.mjs takes it (site/ and the floor page in bench/; an older tree's
# folder is lent this tree's floor page).
site_of() { if [ -d "$1/build-report-web/site" ]; then echo "$1/build-report-web/site"; else echo "$1/build-report-web"; fi; }
web_build_of() {
    if [ -d "$1/build-report-web/site" ]; then echo "$1/build-report-web"; return; fi
    mkdir -p "$work/web-$2"
    ln -sfn "$1/build-report-web" "$work/web-$2/site"
    ln -sfn "$after_tree/build-report-web/bench" "$work/web-$2/bench"
    echo "$work/web-$2"
}
log "the browser"
for ((i = 0; i < runs; i++)); do
    for side in before after; do
        tree=$before_tree
        [ "$side" = after ] && tree=$after_tree
        AEROVANT_CPU_LIMIT=1000 node bench/web/cpu.mjs "$(web_build_of "$tree" "$side")" 5 2>/dev/null |
            sed -n "s/.*flying \([0-9.]*\) %.*floor \([0-9.]*\) %.*/$side \1 \2/p" >>"$work/browser"
    done
done
node bench/web/keys.mjs "$(site_of "$before_tree")" "$(site_of "$after_tree")" >"$work/browser-keys"

# --- The table ---------------------------------------------------------------------------------------
load_end=$(cut -d' ' -f1-3 /proc/loadavg)
echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'),"
echo "$(nproc) cores; load average $load_start at the start, $load_end at the end; best of $runs alternated"
echo "runs, benchmarks and replays pinned to core $cpu. Before: $before_tree; after: $after_tree."
echo
echo "| figure | before | after |"
echo "|---|---:|---:|"
# Every ratio to the page clear is one run's own (the pass and the clear measured in the same run, so
# that it holds on a machine whose memset is faster or slower), the best of the runs.
for plane in "${bench_planes[@]}"; do
    echo "| pass / page clear, $plane | ${fig[before,$plane,pass_ratio]} | ${fig[after,$plane,pass_ratio]} |"
done
for plane in "${bench_planes[@]}"; do
    echo "| pass / page clear, $plane, each pass and clear the fastest of five runs |" \
        "${fig[before,$plane,home_ratio]} | ${fig[after,$plane,home_ratio]} |"
done
for plane in "${bench_planes[@]}"; do
    echo "| pass's fixed part (page clears) and cost per 1000 drawn pixels (page clears), $plane |" \
        "${fig[before,$plane,cost_fixed]:-} / ${fig[before,$plane,cost_pixel]:-} |" \
        "${fig[after,$plane,cost_fixed]:-} / ${fig[after,$plane,cost_pixel]:-} |"
done
echo "| whole pass, default (ns) | ${fig[before,default,whole_pass]} | ${fig[after,default,whole_pass]} |"
echo "| page clear by memset, the floor (ns) | ${fig[before,default,page_clear]} | ${fig[after,default,page_clear]} |"
echo "| whole dirty page cleared, plain 16-byte stores (ns) | ${fig[before,default,page_clear,_dirty_whole]} | ${fig[plain,default,page_clear,_dirty_whole]} |"
echo "| whole dirty page cleared, widest stores (AVX2 after) (ns) | ${fig[before,default,page_clear,_dirty_whole]} | ${fig[after,default,page_clear,_dirty_whole]} |"
distribution() {   # SIDE PLANE FLIGHT: the fastest run's nanoseconds over the fastest run's clear
    local clear=${fig[$1,$2,timed_clear]}
    echo "$(ratio "${fig[$1,$2,$3_median]}" "$clear") / $(ratio "${fig[$1,$2,$3_p99]}" "$clear") /" \
        "$(ratio "${fig[$1,$2,$3_p999]}" "$clear") / $(ratio "${fig[$1,$2,$3_max]}" "$clear")"
}
for plane in "${bench_planes[@]}"; do
    for flight in home zoomed; do
        label="home zoom"
        [ "$flight" = zoomed ] && label="zoomed flights"
        echo "| worst frame, $label, $plane: median / p99 / p99.9 / max (page clears) |" \
            "$(distribution before "$plane" "$flight") | $(distribution after "$plane" "$flight") |"
    done
done
while read -r label plane before after; do
    echo "| replay frames per second, $label, $plane | $before | $after |"
done <"$work/fps"
for side in before after; do
    fig[$side,window,ratio]=$(ratio "${fig[$side,window,aerovant]}" "${fig[$side,window,floor]}")
done
echo "| window 933 x 700: CPU flying (% of a core) | ${fig[before,window,aerovant]} | ${fig[after,window,aerovant]} |"
echo "| window 933 x 700: CPU of the bare full present of a still page | ${fig[before,window,floor]} | ${fig[after,window,floor]} |"
echo "| window 933 x 700: flying / still-page floor | ${fig[before,window,ratio]} | ${fig[after,window,ratio]} |"
echo "| window: flying after / flying before | | $(ratio "${fig[after,window,aerovant]}" "${fig[before,window,aerovant]}") |"
key_line() { sed -n "s|.*$1: min \([0-9.-]*\) median \([0-9.-]*\) max \([0-9.-]*\) ms.*|\1 / \2 / \3|p" "$2"; }
echo "| key to picture, window: min / median / max (ms) | $(key_line "$before_tree/build-report/aerovant" "$work/keys") |" \
    "$(key_line "$after_tree/build-report/aerovant" "$work/keys") |"
for side in before after; do
    fig[$side,browser,fly]=$(awk -v s="$side" '$1 == s { print $2 }' "$work/browser" | best_min)
    fig[$side,browser,still]=$(awk -v s="$side" '$1 == s { print $3 }' "$work/browser" | best_min)
done
echo "| browser: CPU flying (% of a core, whole browser) | ${fig[before,browser,fly]} | ${fig[after,browser,fly]} |"
echo "| browser: CPU of a still canvas | ${fig[before,browser,still]} | ${fig[after,browser,still]} |"
echo "| browser: flying / still canvas | $(ratio "${fig[before,browser,fly]}" "${fig[before,browser,still]}") |" \
    "$(ratio "${fig[after,browser,fly]}" "${fig[after,browser,still]}") |"
echo "| key to picture, headless Chromium: min / median / max (ms) | $(key_line "$(site_of "$before_tree")" "$work/browser-keys") |" \
    "$(key_line "$(site_of "$after_tree")" "$work/browser-keys") |"
