#!/usr/bin/env bash
# test-fuzz.sh -- the fuzz and soak stage: builds the libFuzzer targets and the soak test with clang and
# AddressSanitizer + UndefinedBehaviorSanitizer (build-fuzz/), replays every committed regression input,
# fuzzes each target for a bounded time (the two side by side) from the committed seed corpus and
# dictionary, then soaks extreme airplanes. Any crash, sanitizer report, leak or memory growth fails it.
#
#   scripts/test-fuzz.sh                 about 2-3 minutes on 2 cores
#   FUZZ_SECONDS=3600 SOAK_PASSES=300000 scripts/test-fuzz.sh   a longer campaign (docs/fuzzing.md)
#
# New inputs found go to build-fuzz/corpus/ (kept between runs); a crashing input is written to
# build-fuzz/artifacts/ and belongs, once fixed, in tests/fuzz/regressions/TARGET/.
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."
fuzz_seconds=${FUZZ_SECONDS:-60}
soak_passes=${SOAK_PASSES:-20000}
jobs=$(nproc)
dir=${FUZZ_BUILD_DIR:-build-fuzz}

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
    -DCMAKE_CXX_COMPILER=clang++-14 -DAEROVANT_FUZZ=ON -DAEROVANT_DESKTOP=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target fuzz_program fuzz_replay_args fuzz_recording fuzz_controls aerovant-soak

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$dir/artifacts"

# Runs one target: the regression inputs once each, then fuzzing for fuzz_seconds. Its log is kept in
# build-fuzz/TARGET.log; the summary line gives executions and coverage (edges, features).
fuzz() {
    local target=$1 corpus=$2 maxlen=$3
    local binary=$dir/tests/fuzz/$target log=$dir/$target.log
    local regressions=(tests/fuzz/regressions/"$corpus"/*)
    if [ ${#regressions[@]} -gt 0 ]; then
        "$binary" -runs=1 "${regressions[@]}" >"$log.regressions" 2>&1 ||
            { cat "$log.regressions"; echo "$target: a regression input fails"; return 1; }
    fi
    mkdir -p "$dir/corpus/$corpus"
    if ! "$binary" "$dir/corpus/$corpus" "tests/fuzz/corpus/$corpus" -dict="tests/fuzz/$corpus.dict" \
        -max_len="$maxlen" -timeout=20 -rss_limit_mb=2560 -max_total_time="$fuzz_seconds" \
        -artifact_prefix="$dir/artifacts/$target-" -print_final_stats=1 >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "$target: FAILED (input in $dir/artifacts/)"
        return 1
    fi
    local execs done_line
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    done_line=$(grep -E '#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1)
    echo "$target: ${#regressions[@]} regression inputs, $execs executions in ${fuzz_seconds} s;" \
        "$(echo "$done_line" | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+')"
}

fuzz fuzz_program program 4096 & program=$!
fuzz fuzz_replay_args replay-args 2048 & args=$!
status=0
wait "$program" || status=1
wait "$args" || status=1
[ "$status" -eq 0 ] || exit 1
# The recording reader and the controls file, smaller parsers: a third of the time each, side by side.
fuzz_seconds=$(( (fuzz_seconds + 2) / 3 )) fuzz fuzz_recording recording 8192 & recording=$!
fuzz_seconds=$(( (fuzz_seconds + 2) / 3 )) fuzz fuzz_controls controls 4096 & controls=$!
wait "$recording" || status=1
wait "$controls" || status=1
[ "$status" -eq 0 ] || exit 1

"$dir/tests/fuzz/aerovant-soak" "$soak_passes" >"$dir/soak.log" 2>&1 || { tail -n 60 "$dir/soak.log"; exit 1; }
grep -o 'soak: .*' "$dir/soak.log"
