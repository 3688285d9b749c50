#!/bin/sh
# ./run.sh [options] [PLACE]: installs what is missing, builds, and runs the editor on
# PLACE. Without PLACE it runs on a scratch copy of made-up sample slots
# (scratch/samples, beside them sample.hdi and sample.d88 holding the same slots), so
# that trying it never touches real saves: the copy is handed to
# zkedit as ZKEDIT_PLACE, the place it takes when none is given, so the arguments go to
# zkedit as they are (see --help).
# ./run.sh --web builds the web page and serves it on 127.0.0.1 (web/build.sh).
# ./run.sh --package builds what a user downloads into build-package/packages: the Debian
# package (cpack), a zip of the web page and a zip of zkedit.exe for Windows.
# ./run.sh --windows [ARGS] builds zkedit.exe (build-windows/) and runs it under wine with
# ARGS, on the same scratch copy without a PLACE.
# The build is quiet unless it fails (its output is kept in a log beside it).
set -eu
ZK_ROOT=$(cd "$(dirname "$0")" && pwd)
. "$ZK_ROOT/.ci/setup.sh"
# ./run.sh --web: the web page instead, built and served on 127.0.0.1.
if [ "${1:-}" = "--web" ]; then
  "$ZK_ROOT/web/build.sh"
  exec node "$ZK_ROOT/web/serve.mjs" "$ZK_ROOT/build-web/page"
fi
windows=""
if [ "${1:-}" = "--windows" ]; then
  windows=1
  shift
fi
zk_install_missing
# quietly LOG WHAT COMMAND...: the command's output goes to LOG, shown only when it
# fails (WHAT names it then), so that the editor's own console lines are what the
# terminal shows.
quietly() {
  log=$1
  what=$2
  shift 2
  mkdir -p "$(dirname "$log")"
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "run.sh: $what failed (its output above, also in $log)" >&2
    exit 1
  fi
}
if [ "${1:-}" = "--package" ]; then
  # A build folder of its own without the tests: cpack installs all that is built. It
  # sits beside build/, at the same depth, so that the compiler cache serves its objects.
  out="$ZK_ROOT/build-package"
  echo "Building the package in $out (the output goes to $out/package.log) ..." >&2
  quietly "$out/package.log" "the build" zk_build "$out" -DZK_TESTS=OFF -DZK_BENCH=OFF -- $ZK_RUN_TARGETS
  rm -rf "$out/packages"
  quietly "$out/package.log" "the package" cpack --config "$out/CPackConfig.cmake" -B "$out/packages"
  rm -rf "$out/packages/_CPack_Packages"
  echo "Building the web page (the output goes to $out/web.log) ..." >&2
  quietly "$out/web.log" "the web page's build" "$ZK_ROOT/web/build.sh"
  # The page's static files in a folder of the zip, to serve from anywhere as they are.
  version=$("$out/zkedit" --version | cut -d' ' -f2)
  page="zkedit-web-$version"
  rm -rf "$out/web" && mkdir -p "$out/web" && cp -R "$ZK_ROOT/build-web/page" "$out/web/$page"
  (cd "$out/web" && cmake -E tar cf "$out/packages/$page.zip" --format=zip -- "$page")
  # zkedit.exe with its README and the licences, for Windows.
  echo "Building zkedit.exe (the output goes to $out/windows.log) ..." >&2
  quietly "$out/windows.log" "the Windows build" zk_build_windows -- zk_windows_zip
  cp "$ZK_ROOT/build-windows/package/zkedit-windows-$version.zip" "$out/packages/"
  ls "$out/packages"/*
  exit 0
fi
echo "Building $ZK_ROOT/build (the output goes to build/run-build.log) ..." >&2
quietly "$ZK_ROOT/build/run-build.log" "the build" zk_build "$ZK_ROOT/build" -- $ZK_RUN_TARGETS
if [ -n "$windows" ]; then
  echo "Building $ZK_ROOT/build-windows (the output goes to build-windows/run-build.log) ..." >&2
  quietly "$ZK_ROOT/build-windows/run-build.log" "the Windows build" zk_build_windows -- zkedit
fi

samples="$ZK_ROOT/scratch/samples"
rm -rf "$samples"
mkdir -p "$samples"
"$ZK_ROOT/build/zk_make_samples" "$samples" >/dev/null
# The same slots inside disk images, to try zkedit on an image (docs/manual.md, "Disk images").
"$ZK_ROOT/build/zk_make_samples" --images "$samples" >/dev/null
echo "Without a PLACE: made-up sample slots in $samples (a fresh copy each time)," >&2
echo "and disk images holding them: zkedit $samples/sample.hdi, zkedit $samples/sample.d88" >&2
# zkedit.exe's window on this display (wine shows it there).
[ -n "$windows" ] && ZKEDIT_PLACE=$samples ZK_WINE_DISPLAY=${DISPLAY:-} \
  exec "$ZK_ROOT/.ci/wine.sh" "$ZK_ROOT/build-windows/zkedit.exe" "$@"
ZKEDIT_PLACE=$samples exec "$ZK_ROOT/build/zkedit" "$@"
