#!/bin/sh
# fuzz/run.sh [SECONDS]: builds the fuzz targets (fuzz/build.sh) and runs each one for
# SECONDS (default 5), two at a time, with a fixed seed, starting from the seed corpus in
# fuzz/corpus/<target>/. New inputs go to build-asan/corpus/<target>/ (the seed corpus
# is read, never written); a crash, a sanitizer report or a broken check stops the run
# with its input in build-asan/artifacts/. Longer runs by hand, e.g. fuzz/run.sh 600.
set -eu
ZK_ROOT=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-5}
"$ZK_ROOT/fuzz/build.sh" >/dev/null
out="$ZK_ROOT/build-asan"
mkdir -p "$out/artifacts"
# run_target TARGET: one target's run; its output in build-asan/fuzz_TARGET.log.
run_target() {
  mkdir -p "$out/corpus/$1"
  "$out/fuzz_$1" -seed=1 -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$out/artifacts/$1-" \
    "$out/corpus/$1" "$ZK_ROOT/fuzz/corpus/$1" >"$out/fuzz_$1.log" 2>&1
}
# report TARGET PID: waits for the run of TARGET and shows its figures, or why it failed.
failed=0
report() {
  if wait "$2"; then
    printf 'fuzz_%s: ' "$1"
    grep -E "^stat::number_of_executed_units|^Done" "$out/fuzz_$1.log" | tr '\n' ' '
    echo
  else
    tail -n 60 "$out/fuzz_$1.log"
    echo "fuzz_$1 failed; the input is in $out/artifacts/" >&2
    failed=1
  fi
}
# Two targets at a time: each run is one process, on a core of its own where there are two.
set -- save_image script text disk_image save_json
while [ $# -gt 0 ]; do
  echo "== fuzz_$1${2:+ and fuzz_$2}: ${seconds} s"
  run_target "$1" &
  first=$1 first_pid=$!
  shift
  if [ $# -gt 0 ]; then
    run_target "$1" &
    second=$1 second_pid=$!
    shift
    report "$first" "$first_pid"
    report "$second" "$second_pid"
  else
    report "$first" "$first_pid"
  fi
done
exit "$failed"
