# web-build.sh -- sourced by web.sh and test-web.sh: installs what the browser build needs and builds
# the static web folder build-web/site/ (index.html, page.js, controls.js, page.css,
# aerovant.js/.wasm/.data) and the replay tool for Node (build-web/aerovant-replay.js) with Emscripten.
. scripts/deps.sh
need_packages "${BUILD_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
need_npm
# Debian's Emscripten finds its JavaScript tools (acorn) only here under a newer Node.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node >/dev/null
cmake --build build-web -j "$(nproc)"
