#!/usr/bin/env bash
# test-arm.sh -- cross-builds for aarch64 Linux and runs the unit tests, the golden flights and the
# replay tool under qemu-aarch64. The death tests are left out: a fork under qemu-user hangs; they run
# in the native builds.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_arm64_architecture
need_packages "${ARM_PACKAGES[@]}"
jobs=$(nproc)
cmake -S . -B build-arm -G Ninja -DCMAKE_BUILD_TYPE=Release -DAEROVANT_DESKTOP=OFF \
    -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake >/dev/null
cmake --build build-arm -j "$jobs"
(cd build-arm && ctest --output-on-failure -j "$jobs" -E 'DeathTest')
