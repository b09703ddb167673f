#!/usr/bin/env bash
# fuzz-coverage.sh -- line coverage of the system's code reached by the fuzz corpora: builds the fuzz
# targets with clang's source-based coverage (build-cov/), runs every input of the committed seed corpus
# and of build-fuzz/corpus/ (what scripts/test-fuzz.sh found) once, and prints llvm-cov's report for
# src/ and tools/. Not part of CI.
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."
dir=build-cov
flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
    -DCMAKE_CXX_COMPILER=clang++-14 -DAEROVANT_FUZZ=ON -DAEROVANT_DESKTOP=OFF -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$dir" -j "$(nproc)" --target fuzz_program fuzz_replay_args
rm -f "$dir"/*.profraw
export ASAN_OPTIONS=detect_leaks=0
for corpus in program replay-args; do
    target=fuzz_${corpus//-/_}
    inputs=(tests/fuzz/corpus/$corpus build-fuzz/corpus/$corpus tests/fuzz/regressions/$corpus)
    existing=()
    for d in "${inputs[@]}"; do [ -d "$d" ] && existing+=("$d"); done
    LLVM_PROFILE_FILE="$dir/$corpus.profraw" "$dir/tests/fuzz/$target" -runs=0 "${existing[@]}" >/dev/null 2>&1
done
llvm-profdata-14 merge -o "$dir/fuzz.profdata" "$dir"/*.profraw
llvm-cov-14 report "$dir/tests/fuzz/fuzz_program" -object "$dir/tests/fuzz/fuzz_replay_args" \
    -instr-profile="$dir/fuzz.profdata" "$PWD/src" "$PWD/tools"
