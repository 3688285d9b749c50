#!/bin/sh
# bench/page_load.sh [RUNS] [chromium|firefox] [--without-jspi]: builds the web page
# (web/build.sh) and prints its load to the first frame of the slot menu against a blank
# canvas page's, in the same headless browser, as medians of RUNS first visits each
# (default 15) and their ratio (bench/page_load.mjs); --without-jspi: in a browser without
# JavaScript Promise Integration, where the page takes its ASYNCIFY program.
set -eu
ZK_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ZK_ROOT/.ci/setup.sh"
"$ZK_ROOT/web/build.sh" >/dev/null
zk_web_modules
exec node "$ZK_ROOT/bench/page_load.mjs" "$ZK_ROOT/build-web/page" "${1:-15}" "${2:-chromium}" ${3:+"$3"}
