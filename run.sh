#!/bin/sh
# ./run.sh [options] [PLACE]: installs what is missing, builds, and runs the editor on
# PLACE. Without PLACE it runs on a scratch copy of made-up sample slots
# (scratch/samples, beside them sample.hdi and sample.d88 holding the same slots), so
# that trying it never touches real saves: the copy is handed to
# zkedit as ZKEDIT_PLACE, the place it takes when none is given, so the arguments go to
# zkedit as they are (see --help).
# ./run.sh --web builds the web page and serves it on 127.0.0.1 (web/build.sh).
set -eu
ZK_ROOT=$(cd "$(dirname "$0")" && pwd)
. "$ZK_ROOT/.ci/setup.sh"
# ./run.sh --web: the web page instead, built and served on 127.0.0.1.
if [ "${1:-}" = "--web" ]; then
  "$ZK_ROOT/web/build.sh"
  exec node "$ZK_ROOT/web/serve.mjs" "$ZK_ROOT/build-web/page"
fi
zk_install_missing
zk_build "$ZK_ROOT/build" -- $ZK_RUN_TARGETS

samples="$ZK_ROOT/scratch/samples"
rm -rf "$samples"
mkdir -p "$samples"
"$ZK_ROOT/build/zk_make_samples" "$samples"
# The same slots inside disk images, to try zkedit on an image (README, "Disk images").
"$ZK_ROOT/build/zk_make_samples" --images "$samples"
echo "Without a PLACE: made-up sample slots in $samples (a fresh copy each time)," >&2
echo "and disk images holding them: zkedit $samples/sample.hdi, zkedit $samples/sample.d88" >&2
ZKEDIT_PLACE=$samples exec "$ZK_ROOT/build/zkedit" "$@"
