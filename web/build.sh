#!/bin/sh
# web/build.sh: builds the web page into build-web/page (static files: index.html, its
# scripts and style, zkedit.js and zkedit.wasm the program, zkedit-font.bin the font ROM,
# and their script forms zkedit-wasm.js and zkedit-font.js for the page opened from disk).
# The native build (build/) comes first: it makes the font ROM image from the installed
# fonts and the Shift-JIS copies of the program's sources (cmake/sjis_copies.cmake).
# Used by ./run.sh --web and ./test.sh.
set -eu
ZK_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ZK_ROOT/.ci/setup.sh"
zk_install_missing
zk_install_missing "$ZK_WEB_PACKAGES"
zk_build "$ZK_ROOT/build" -- zk_font_image zk_page_script zk_sjis_source zk_glossary zk_make_icon
# Debian's emscripten finds its JavaScript dependencies among Debian's node modules.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
dir="$ZK_ROOT/build-web"
zk_cache   # em++ through the compiler cache too
if [ ! -f "$dir/CMakeCache.txt" ] || [ "$(cat "$dir/.zk-options" 2>/dev/null)" != "$ZK_LAUNCHER" ]; then
  emcmake cmake -S "$ZK_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
    -DZK_NATIVE_BUILD="$ZK_ROOT/build" $ZK_LAUNCHER >/dev/null
  echo "$ZK_LAUNCHER" >"$dir/.zk-options"
fi
cmake --build "$dir" -j"$(nproc)"
echo "Web page built in $dir/page"
