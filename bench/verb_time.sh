#!/usr/bin/env bash
# Process time (user + system CPU) of the command-line verbs, a whole process each run:
# `zkedit list` of a folder of ten slots (goal under 20 ms) and `zkedit dump --json` of
# one slot (goal under 10 ms), averaged over RUNS runs. Ten slots are made from the
# made-up samples. The exit status is 1 when a figure misses its goal.
#
#   bench/verb_time.sh [BUILD_DIR] [RUNS]   (default build, 200)
set -euo pipefail

build=${1:-build}
runs=${2:-200}
name=verb_time
. "$(dirname "$0")/programs.sh"

workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
ten_slots "$workdir"

status=0
# measure NAME GOAL_MS ARGS...: average process time of one run of zkedit ARGS.
measure() {
    local name=$1 goal=$2
    shift 2
    "$binary" "$@" >/dev/null   # once, so the files are in the page cache
    local TIMEFORMAT='%3U %3S' times
    times=$( { time (for ((i = 0; i < runs; i++)); do "$binary" "$@" >/dev/null; done) ; } 2>&1 )
    local ms
    ms=$(awk -v t="$times" -v n="$runs" 'BEGIN { split(t, a, " "); printf "%.2f", (a[1] + a[2]) * 1000 / n }')
    echo "$name: $ms ms of process time a run (goal under $goal ms; $runs runs)"
    awk -v ms="$ms" -v goal="$goal" 'BEGIN { exit !(ms < goal) }' || status=1
}

measure "zkedit list, ten slots" 20 list "$workdir"
measure "zkedit dump --json, one slot" 10 dump --json "$workdir" 1
exit $status
