#!/bin/sh
# ./test.sh: installs what is missing, builds, and runs every test: the unit tests and the
# whole-program tests on the Release build (assertions kept) in build/, the web page in a
# headless browser (web/test.sh), zkedit.exe cross-built with mingw-w64 in build-windows/
# with its tests under wine (tests/windows), and, in one sanitizer build made with clang
# (build-asan/: AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's coverage),
# the unit tests again, a soak of random events and a brief run of every fuzz target.
#
# The runs overlap the builds: the Release tests, the Windows build and its tests and the
# browser test run while the web and sanitizer builds compile, the soak while the
# sanitizer unit tests compile, those tests while the fuzz targets link. A run in the background writes to
# build/test-logs/NAME.log, shown when it ends; one that fails fails the suite, after the
# rest has run. Compiles go through the compiler cache (.ci/setup.sh), whose hit rate
# for this run is shown at the end.
set -eu
ZK_ROOT=$(cd "$(dirname "$0")" && pwd)
. "$ZK_ROOT/.ci/setup.sh"
zk_install_missing
zk_install_missing "$ZK_WINDOWS_PACKAGES"
jobs=$(nproc)
start=$(date +%s)
phase() { echo "== $* ($(($(date +%s) - start)) s in)"; }
logs="$ZK_ROOT/build/test-logs"
rm -rf "$logs"
mkdir -p "$logs"
export CCACHE_STATSLOG="$logs/ccache-stats.log"

# Each run in the background is a process group of its own (setsid), so that a suite
# that stops early ends it whole.
started=""
failed=""
stop_started() {
  for name in $started; do
    [ -f "$logs/$name.status" ] && continue
    pid=$(cat "$logs/$name.pid" 2>/dev/null) || continue
    kill -TERM -"$pid" 2>/dev/null || true
  done
}
trap stop_started EXIT
trap 'exit 130' INT TERM

# zk_start NAME COMMAND...: runs COMMAND in the background, its output in $logs/NAME.log.
zk_start() {
  name=$1
  shift
  phase "$name: running in the background (build/test-logs/$name.log)"
  (status=0
   setsid sh -c 'echo $$ >"$0"; exec "$@"' "$logs/$name.pid" "$@" >"$logs/$name.log" 2>&1 || status=$?
   echo "$(($(date +%s) - start))" >"$logs/$name.ended"
   echo "$status" >"$logs/$name.status") &
  started="$started $name"
}
# zk_finish NAME: waits for the runs, shows the output of NAME and notes whether it failed.
zk_finish() {
  name=$1
  [ -f "$logs/$name.status" ] || wait || true
  status=$(cat "$logs/$name.status" 2>/dev/null || echo "unknown")
  echo "== $name (status $status, ended $(cat "$logs/$name.ended" 2>/dev/null) s in):"
  cat "$logs/$name.log"
  if [ "$status" != 0 ]; then
    echo "FAILED: $name (its output is above and in $logs/$name.log)"
    failed="$failed $name"
  fi
}

phase "Release build (assertions on)"
zk_build "$ZK_ROOT/build"
# The soak runs once, under the sanitizers.
zk_start release_tests sh -c "cd '$ZK_ROOT/build' && ctest --output-on-failure -j$jobs -LE soak"
# zkedit.exe and its tests, which use the Release build's zkedit and test drivers.
zk_start windows sh -c "ZK_ROOT='$ZK_ROOT' ZK_NATIVE_BUILT=1; . '$ZK_ROOT/.ci/setup.sh'; zk_build_windows &&
                        cd '$ZK_ROOT/build-windows' && ctest --output-on-failure -j$jobs"

phase "Web page: emscripten build"
"$ZK_ROOT/web/build.sh"
zk_start web_test "$ZK_ROOT/web/test.sh"

phase "Sanitizer build: clang, AddressSanitizer + UndefinedBehaviorSanitizer + coverage"
# One build for the soak, the unit tests and the fuzz targets (zk_build_sanitized). The
# soak (100 000 random events) is the longest run: it starts first.
zk_build_sanitized -- zk_soak
zk_start soak sh -c "cd '$ZK_ROOT/build-asan' && ctest --output-on-failure -L soak"
zk_build_sanitized -- zk_unit_tests
zk_start asan_tests sh -c "cd '$ZK_ROOT/build-asan' && ctest --output-on-failure -j$jobs -L unit"

phase "Fuzzing: each target briefly, fixed seed corpus"
"$ZK_ROOT/fuzz/run.sh" 5 || failed="$failed fuzz"

zk_finish release_tests
zk_finish windows
zk_finish web_test
zk_finish asan_tests
zk_finish soak
if command -v ccache >/dev/null 2>&1; then
  echo "== Compiler cache, this run:"
  ccache --show-log-stats | sed -n '1,5p'
fi
if [ -n "$failed" ]; then
  echo "== FAILED:$failed" >&2
  exit 1
fi
phase "All tests passed"
