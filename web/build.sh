#!/bin/sh
# web/build.sh: builds the web page into build-web/page (static files: index.html with its
# style and loader inside it, the page's script zkedit.js and its program zkedit.wasm for
# browsers with JavaScript Promise Integration, zkedit-asyncify.js and
# zkedit-asyncify.wasm for the others, zkedit-font.bin the font ROM, and the script forms
# of the modules and the font ROM for the page opened from disk). The program for the
# browsers without JSPI is built in build-web-asyncify/ (ZK_WEB_SUSPEND in CMakeLists.txt).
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
zk_cache   # em++ through the compiler cache too
# web_build DIR SUSPEND [FALLBACK]: DIR configured once (again when its options changed)
# with ZK_WEB_SUSPEND=SUSPEND and ZK_WEB_FALLBACK=FALLBACK, then built.
web_build() {
  dir=$1 suspend=$2 fallback=${3:-}
  options="$ZK_LAUNCHER suspend=$suspend fallback=$fallback"
  if [ ! -f "$dir/CMakeCache.txt" ] || [ "$(cat "$dir/.zk-options" 2>/dev/null)" != "$options" ]; then
    # shellcheck disable=SC2086   # the launcher option is one word or none
    emcmake cmake -S "$ZK_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DZK_NATIVE_BUILD="$ZK_ROOT/build" \
      -DZK_WEB_SUSPEND="$suspend" ${fallback:+"-DZK_WEB_FALLBACK=$fallback"} $ZK_LAUNCHER >/dev/null
    echo "$options" >"$dir/.zk-options"
  fi
  cmake --build "$dir" -j"$(nproc)"
}
web_build "$ZK_ROOT/build-web-asyncify" asyncify
web_build "$ZK_ROOT/build-web" jspi "$ZK_ROOT/build-web-asyncify/program"
echo "Web page built in $ZK_ROOT/build-web/page"
