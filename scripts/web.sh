#!/usr/bin/env bash
# web.sh [PORT] -- builds the browser version and serves it on http://127.0.0.1:PORT/ (default 8080)
# for playing locally; Ctrl-C stops the server.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/web-build.sh
exec node scripts/serve-web.mjs build-web/site "${1:-8080}"
