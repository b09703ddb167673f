#!/usr/bin/env bash
# run.sh [airplane-file] [option]... -- installs what is missing, builds the program and the replay tool,
# and flies (default: planes/default.txt). Everything after the airplane file goes on to the program
# as given (./run.sh planes/trainer.txt --record f.flight), and every file is named from where run.sh
# was called; the build happens in the checkout.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -gt 0 ] && [[ $1 != -* ]]; then
    plane=$(realpath -m -- "$1")
    shift
    set -- "$plane" "$@"
elif [ $# -eq 0 ]; then
    set -- "$here/planes/default.txt"
fi
. "$here/scripts/deps.sh"
need_packages "${BUILD_PACKAGES[@]}"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$here/build" --target aerovant aerovant-replay
exec "$here/build/aerovant" "$@"
