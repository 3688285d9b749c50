#!/bin/sh
# ./run.sh [options] [DIR]: installs what is missing, builds, and runs the editor on DIR.
# Without DIR it runs on a scratch copy of made-up sample slots (scratch/samples), so
# that trying it never touches real saves. Options are passed to zkedit (see --help).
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
zk_build "$ZK_ROOT/build" -- zkedit zk_make_samples

# Is a folder given? Options that take a value consume the next argument.
have_dir=no
skip=no
for arg in "$@"; do
  if [ $skip = yes ]; then skip=no; continue; fi
  case $arg in
    --script|--scale|--ems-pages|--conv-kb) skip=yes ;;
    -*) ;;
    *) have_dir=yes ;;
  esac
done
if [ $have_dir = no ]; then
  samples="$ZK_ROOT/scratch/samples"
  rm -rf "$samples"
  mkdir -p "$samples"
  "$ZK_ROOT/build/zk_make_samples" "$samples"
  echo "Running on made-up sample slots in $samples (a fresh copy each time)."
  exec "$ZK_ROOT/build/zkedit" "$@" "$samples"
fi
exec "$ZK_ROOT/build/zkedit" "$@"
