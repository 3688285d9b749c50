#!/bin/sh
# ./test.sh: installs what is missing, builds, and runs every test: the unit tests and the
# whole-program tests on the Release build (assertions kept) in build/, the web page in a
# headless browser (web/test.sh), then the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/, a soak of random events under the sanitizers,
# and a brief run of every fuzz target.
set -eu
ZK_ROOT=$(cd "$(dirname "$0")" && pwd)
. "$ZK_ROOT/.ci/setup.sh"
zk_install_missing
jobs=$(nproc)

echo "== Release build (assertions on): unit and whole-program tests"
zk_build "$ZK_ROOT/build"
(cd "$ZK_ROOT/build" && ctest --output-on-failure -j"$jobs" -LE soak)   # the soak runs once, below

echo "== Web page: emscripten build, browser test in headless Chromium"
"$ZK_ROOT/web/test.sh"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: unit tests"
# Only what runs here: the unit-test programs, and the soak with the editor it drives.
zk_build "$ZK_ROOT/build-asan" -DZK_SANITIZE=ON -DZK_BENCH=OFF -- zk_unit_tests zk_soak
(cd "$ZK_ROOT/build-asan" && ctest --output-on-failure -j"$jobs" -L unit)

echo "== Soak: 100 000 random events under the sanitizers"
(cd "$ZK_ROOT/build-asan" && ctest --output-on-failure -L soak)

echo "== Fuzzing: each target briefly, fixed seed corpus"
"$ZK_ROOT/fuzz/run.sh" 5
echo "== All tests passed"
