# Shared by ./run.sh and ./test.sh: installs the Debian packages that are missing and
# configures and builds a CMake build folder. Sourced, not run.

# mtools, dosfstools, parted and mame-tools (floptool, chdman): the outside readers and
# writers the image tests judge disk images by; strace: how often a verb looks through /proc; faketime:
# the history's tests again with the clock at a new year and a leap day; shared-mime-info,
# xdg-utils, libfile-mimeinfo-perl and desktop-file-utils: the install test's judges of
# the MIME package and the desktop entry.
ZK_PACKAGES="cmake g++ pkg-config libsdl2-dev libfreetype-dev libpng-dev zlib1g-dev xfonts-shinonome
libgtest-dev libbenchmark-dev xvfb xauth nlohmann-json3-dev xdotool openbox
mtools dosfstools parted mame-tools bash-completion ccache strace faketime
shared-mime-info xdg-utils libfile-mimeinfo-perl desktop-file-utils"
# What ./run.sh builds: the editor (with what cmake --install puts beside it) and the
# sample slots' maker.
ZK_RUN_TARGETS="zkedit zk_make_samples"
# The web page's build and its browser test (web/build.sh, web/test.sh).
ZK_WEB_PACKAGES="emscripten chromium firefox-esr nodejs"
# zkedit.exe, cross-built with mingw-w64 and run under wine (zk_build_windows).
ZK_WINDOWS_PACKAGES="g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64"
# The fuzz targets' compiler and runtime (fuzz/build.sh).
ZK_FUZZ_PACKAGES="clang libclang-rt-14-dev"

# zk_install_missing [PACKAGES]: installs those of PACKAGES (default ZK_PACKAGES) that dpkg
# does not already list as installed, so a second run is quick.
zk_install_missing() {
  missing=""
  for p in ${1:-$ZK_PACKAGES}; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing="$missing $p"
    fi
  done
  [ -z "$missing" ] && return 0
  echo "Installing:$missing"
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
  elif command -v sudo >/dev/null 2>&1; then
    sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
  else
    echo "Missing packages:$missing (install them as root: apt-get install$missing)" >&2
    return 1
  fi
}

# zk_cache: sets ZK_LAUNCHER to the cmake option that builds through the compiler cache,
# ccache (empty when it is not installed), with which every build folder is configured
# (web and fuzz included). The cache is in the user's cache folder (~/.cache/ccache unless
# CCACHE_DIR says otherwise), outside the clone, so that a second clone on the same
# machine starts warm: paths under the clone are hashed relative to it and the working
# folder is left out of the hash, so two clones share their entries.
zk_cache() {
  ZK_LAUNCHER=""
  command -v ccache >/dev/null 2>&1 || return 0
  export CCACHE_BASEDIR="$ZK_ROOT"
  export CCACHE_NOHASHDIR=1
  ZK_LAUNCHER="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
}

# zk_build DIR [cmake options...] [-- targets...]: configures once, then builds.
zk_build() {
  dir=$1
  shift
  zk_cache
  options="$ZK_LAUNCHER"
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    options="$options $1"
    shift
  done
  [ "${1:-}" = "--" ] && shift
  # Configure only when the folder is new or the options changed; cmake itself notices
  # changed CMakeLists and added sources.
  stamp="$dir/.zk-options"
  if [ ! -f "$dir/CMakeCache.txt" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$options" ]; then
    # A fresh cache: an option left out, or a compiler changed, would be kept otherwise.
    rm -f "$dir/CMakeCache.txt"
    cmake -S "$ZK_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release $options >/dev/null || return 1
    echo "$options" >"$stamp"
  fi
  if [ $# -gt 0 ]; then
    cmake --build "$dir" -j"$(nproc)" --target "$@"
  else
    cmake --build "$dir" -j"$(nproc)"
  fi
}

# zk_web_modules: puppeteer-core from web/package-lock.json into web/node_modules (git
# ignores it), for the page's browser test and its bench; installed again only when the
# lock file changed since the last install.
zk_web_modules() {
  command -v npm >/dev/null 2>&1 || zk_install_missing npm
  web="$ZK_ROOT/web"
  if ! cmp -s "$web/package-lock.json" "$web/node_modules/.package-lock.json.installed" 2>/dev/null; then
    (cd "$web" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error) || return 1
    cp "$web/package-lock.json" "$web/node_modules/.package-lock.json.installed"
  fi
}

# zk_build_windows [-- targets...]: zkedit.exe and its tests in build-windows/, cross-built
# with mingw-w64 (cmake/mingw-w64.cmake) through the compiler cache, the layers compiled
# in batches (a third of the time; the native Release build compiles each source alone
# and so finds a source that leans on a neighbour's includes). The native build (build/)
# makes the font ROM image that the program holds, as for the web page; ZK_NATIVE_BUILT=1
# says it is built already (./test.sh, whose other builds use build/ meanwhile).
zk_build_windows() {
  zk_install_missing "$ZK_WINDOWS_PACKAGES" || return 1
  [ "${ZK_NATIVE_BUILT:-}" = 1 ] || zk_build "$ZK_ROOT/build" -- zk_font_image zk_make_icon || return 1
  zk_build "$ZK_ROOT/build-windows" -DCMAKE_TOOLCHAIN_FILE="$ZK_ROOT/cmake/mingw-w64.cmake" \
    -DZK_NATIVE_BUILD="$ZK_ROOT/build" -DZK_UNITY_LAYERS=ON "$@"
}

# zk_build_sanitized [-- targets...]: the sanitizer build, build-asan/, made with clang:
# the program's layers with AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's
# coverage (-O2), from which the unit tests, the soak and the fuzz targets are all linked,
# so the layers compile once for the three (installs clang and libclang-rt-14-dev when
# missing). clang has no -fexec-charset for the program's Shift-JIS texts: the native
# build's zk_sjis_source (built in build/ first) makes the converted copies they compile
# from (cmake/sjis_copies.cmake).
zk_build_sanitized() {
  zk_install_missing "$ZK_FUZZ_PACKAGES" || return 1
  zk_build "$ZK_ROOT/build" -- zk_sjis_source >/dev/null || return 1
  zk_build "$ZK_ROOT/build-asan" -DCMAKE_CXX_COMPILER=clang++ -DZK_NATIVE_BUILD="$ZK_ROOT/build" \
    -DZK_SANITIZE=ON -DZK_FUZZ=ON -DZK_BENCH=OFF "$@"
}
