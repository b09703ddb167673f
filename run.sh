#!/usr/bin/env bash
# run.sh [airplane-file] -- installs what is missing, builds, and flies (default: planes/default.txt).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
need_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build --target aerovant
exec ./build/aerovant "${1:-planes/default.txt}"
