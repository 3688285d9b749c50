#!/bin/sh
# fuzz/run.sh [SECONDS]: builds the fuzz targets (fuzz/build.sh) and runs each one for
# SECONDS (default 5) with a fixed seed, starting from the seed corpus in
# fuzz/corpus/<target>/. New inputs go to build-fuzz/corpus/<target>/ (the seed corpus
# is read, never written); a crash, a sanitizer report or a broken check stops the run
# with its input in build-fuzz/artifacts/. Longer runs by hand, e.g. fuzz/run.sh 600.
set -eu
ZK_ROOT=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-5}
"$ZK_ROOT/fuzz/build.sh" >/dev/null
out="$ZK_ROOT/build-fuzz"
mkdir -p "$out/artifacts"
for target in save_image script text disk_image save_json; do
  mkdir -p "$out/corpus/$target"
  echo "== fuzz_$target: ${seconds} s"
  if ! "$out/fuzz_$target" -seed=1 -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$out/artifacts/${target}-" \
      "$out/corpus/$target" "$ZK_ROOT/fuzz/corpus/$target" >"$out/fuzz_$target.log" 2>&1; then
    tail -n 60 "$out/fuzz_$target.log"
    echo "fuzz_$target failed; the input is in $out/artifacts/" >&2
    exit 1
  fi
  grep -E "^stat::number_of_executed_units|^Done" "$out/fuzz_$target.log" | tr '\n' ' '
  echo
done
