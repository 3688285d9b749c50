#!/usr/bin/env bash
# The raise against its row floor: RUNS processes of zk_bench, each timing the raise of
# the lowest of three windows (RaiseLowestOfThree) and the floor (RotateRaiseRows) one
# after the other on one core, so that whatever else the machine does weighs on both
# alike; each process's ratio is its raise's median over its floor's (five repetitions
# each). Prints the median ratio and its 10th-90th percentile range over the processes,
# and the medians of both times. A guard, not a goal (the raise takes a few microseconds
# of a 16.7 ms frame): the exit status is 1 when the median ratio is 2 or more, a raise
# grown slower than it was. It is no part of the test suite.
#
#   bench/raise_floor.sh [BUILD_DIR] [RUNS] [CORE]   (default build, 20, 1)
set -euo pipefail

build=${1:-build}
runs=${2:-20}
core=${3:-1}
bench=$build/bench/zk_bench
if [[ ! -x $bench ]]; then
    echo "raise_floor: no executable at $bench (configure with -DZK_BENCH=ON and build zk_bench)" >&2
    exit 2
fi

for ((i = 0; i < runs; i++)); do
    taskset -c "$core" "$bench" --benchmark_filter='^BM_RaiseLowestOfThree$|^BM_RotateRaiseRows$' \
        --benchmark_repetitions=5 --benchmark_min_time=0.05 --benchmark_report_aggregates_only=true \
        --benchmark_format=csv 2>/dev/null |
        awk -F, '$1 ~ /_median"?$/ { gsub(/"/, "", $1); t[$1] = $4 }
                 END { r = t["BM_RaiseLowestOfThree_median"]; f = t["BM_RotateRaiseRows_median"];
                       if (r == "" || f == "") exit 1; printf "%s %s %.4f\n", r, f, r / f }'
done | sort -k3 -n | awk -v runs="$runs" '
    { raise[NR] = $1; floor[NR] = $2; ratio[NR] = $3 }
    function median(a, n,   b, i, j, t) {
        for (i = 1; i <= n; i++) b[i] = a[i]
        for (i = 2; i <= n; i++) for (j = i; j > 1 && b[j - 1] > b[j]; j--) { t = b[j]; b[j] = b[j - 1]; b[j - 1] = t }
        return n % 2 ? b[(n + 1) / 2] : (b[n / 2] + b[n / 2 + 1]) / 2
    }
    END {
        if (NR != runs) { print "raise_floor: " runs - NR " of " runs " runs gave no figures" > "/dev/stderr"; exit 2 }
        lo = ratio[int((NR - 1) * 0.1) + 1]; hi = ratio[NR - int((NR - 1) * 0.1)]
        m = median(ratio, NR)
        printf "raise %.2f us, floor %.2f us (medians of %d processes); raise/floor %.2fx (10th-90th percentile %.2fx-%.2fx; guard: under 2x)\n",
               median(raise, NR) / 1000, median(floor, NR) / 1000, NR, m, lo, hi
        exit !(m < 2)
    }'
