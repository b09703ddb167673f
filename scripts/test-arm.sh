#!/usr/bin/env bash
# test-arm.sh -- cross-builds for aarch64 Linux and runs the unit tests, the golden flights and the
# replay tool under qemu-aarch64, and compares long flights with the native build.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_arm64_architecture
need_packages "${ARM_PACKAGES[@]}"
jobs=$(nproc)
cmake -S . -B build-arm -G Ninja -DCMAKE_BUILD_TYPE=Release -DAEROVANT_DESKTOP=OFF \
    -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake >/dev/null
cmake --build build-arm -j "$jobs"
(cd build-arm && ctest --output-on-failure -j "$jobs" --timeout 300)
# Long flights: the aarch64 build under the emulator against the native x86-64 build.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-test -j "$jobs" --target aerovant-replay
scripts/compare-flights.sh build-test/aerovant-replay build-arm/aerovant-replay qemu-aarch64 -L /
