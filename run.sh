#!/bin/sh
# ./run.sh [options] [PLACE]: installs what is missing, builds, and runs the editor on
# PLACE. Without PLACE it runs on a scratch copy of made-up sample slots
# (scratch/samples, beside them sample.hdi and sample.d88 holding the same slots), so
# that trying it never touches real saves: the copy is handed to
# zkedit as ZKEDIT_PLACE, the place it takes when none is given, so the arguments go to
# zkedit as they are (see --help).
# ./run.sh --web builds the web page and serves it on 127.0.0.1 (web/build.sh).
# The build is quiet unless it fails (its output is kept in build/run-build.log).
set -eu
ZK_ROOT=$(cd "$(dirname "$0")" && pwd)
. "$ZK_ROOT/.ci/setup.sh"
# ./run.sh --web: the web page instead, built and served on 127.0.0.1.
if [ "${1:-}" = "--web" ]; then
  "$ZK_ROOT/web/build.sh"
  exec node "$ZK_ROOT/web/serve.mjs" "$ZK_ROOT/build-web/page"
fi
zk_install_missing
# The build's output goes to a log, shown only when the build fails, so that the
# editor's own console lines are what the terminal shows.
mkdir -p "$ZK_ROOT/build"
log="$ZK_ROOT/build/run-build.log"
echo "Building $ZK_ROOT/build (the output goes to build/run-build.log) ..." >&2
if ! zk_build "$ZK_ROOT/build" -- $ZK_RUN_TARGETS >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed (its output above, also in $log)" >&2
  exit 1
fi

samples="$ZK_ROOT/scratch/samples"
rm -rf "$samples"
mkdir -p "$samples"
"$ZK_ROOT/build/zk_make_samples" "$samples" >/dev/null
# The same slots inside disk images, to try zkedit on an image (README, "Disk images").
"$ZK_ROOT/build/zk_make_samples" --images "$samples" >/dev/null
echo "Without a PLACE: made-up sample slots in $samples (a fresh copy each time)," >&2
echo "and disk images holding them: zkedit $samples/sample.hdi, zkedit $samples/sample.d88" >&2
ZKEDIT_PLACE=$samples exec "$ZK_ROOT/build/zkedit" "$@"
