#!/bin/sh
# ./run.sh [options] [DIR]: installs what is missing, builds, and runs the editor on DIR.
# Without DIR it runs on a scratch copy of made-up sample slots (scratch/samples), so
# that trying it never touches real saves. Options are passed to zkedit (see --help).
set -eu
ZK_ROOT=$(cd "$(dirname "$0")" && pwd)
. "$ZK_ROOT/.ci/setup.sh"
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
