#!/usr/bin/env bash
# cmake --install works after a build of only the targets ./run.sh builds: a fresh build
# folder, configured as ./run.sh does (no tests, no benchmarks, for speed), those targets
# built, then the install checked as install_test.sh checks it.
#
#   install_after_run_test.sh CMAKE SOURCE_DIR BUILD_DIR VERSION [LAUNCHER]
#
# LAUNCHER is the compiler launcher of the build that runs the test (the compiler cache).
set -euo pipefail
cmake=$1
source_dir=$2
build=$3
version=$4
launcher=${5:-}
# The target list ./run.sh builds, from the one place that says it.
ZK_RUN_TARGETS=$(. "$source_dir/.ci/setup.sh" && echo "$ZK_RUN_TARGETS")
[[ -n $ZK_RUN_TARGETS ]] || { echo "install: .ci/setup.sh names no ZK_RUN_TARGETS" >&2; exit 1; }
rm -rf "$build"
"$cmake" -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZK_TESTS=OFF -DZK_BENCH=OFF \
  ${launcher:+-DCMAKE_CXX_COMPILER_LAUNCHER="$launcher"} >/dev/null
# shellcheck disable=SC2086
"$cmake" --build "$build" -j4 --target $ZK_RUN_TARGETS >/dev/null
# The installed program's runs keep what they cache in the build folder, not the user's.
XDG_CACHE_HOME="$build/test-cache" "$(dirname "$0")/install_test.sh" "$cmake" "$build" "$version"
rm -rf "$build"
