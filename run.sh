#!/usr/bin/env bash
# run.sh [airplane-file] -- installs what is missing, builds the program and the replay tool, and flies
# (default: planes/default.txt).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# The airplane file is named from where run.sh was called; the build happens in the checkout.
if [ $# -gt 0 ]; then
    plane=$(realpath -m -- "$1")
else
    plane=$here/planes/default.txt
fi
cd "$here"
. scripts/deps.sh
need_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build --target aerovant aerovant-replay
exec ./build/aerovant "$plane"
