#!/usr/bin/env bash
# CPU share of the window host while the program waits: at the slot menu, and in the
# weapon form of slot 1 with the text cursor blinking (reached by the keys Down, Down,
# Return sent with xdotool). Starts the editor on made-up sample slots in a virtual X
# server, lets it settle, then sums the run time of all its threads (/proc/PID/task/*/
# schedstat, in nanoseconds) over a window of SECONDS. The goals are under 0.05% of one
# core at the menu, where the host sleeps until input comes, and under 0.2% in the form,
# where it wakes for each blink; the exit status is 1 when a share misses its goal, or
# when the editor in the form woke less than once a second (no blink was measured: the
# keys did not reach the form).
#
# With a fourth argument, the Windows build's folder (build-windows), zkedit.exe's own
# window is measured instead, run under wine (.ci/wine.sh): its process alone, the wine
# server's share and wine's desktop process aside.
#
#   bench/cpu_share.sh [BUILD_DIR] [SECONDS] [menu|form|both] [WINDOWS_BUILD_DIR]
#   (default build, 10, both, none)
set -euo pipefail

build=${1:-build}
seconds=${2:-10}
which_wait=${3:-both}
windows=${4:-}
name=cpu_share
. "$(dirname "$0")/xvfb_session.sh"
run=("$binary")
if [[ -n $windows ]]; then
    run=("$(cd "$(dirname "$0")/.." && pwd)/.ci/wine.sh" "$(cd "$windows" && pwd)/zkedit.exe")
    export ZK_WINE_DISPLAY=$DISPLAY
    # The prefix made, and wine's start-up done, before anything is measured.
    ZK_WINE_DISPLAY='' "${run[@]}" --version >/dev/null
fi
if [[ $which_wait != menu ]] && ! command -v xdotool >/dev/null; then
    echo "cpu_share: xdotool is not installed (apt-get install xdotool); measuring the menu only" >&2
    which_wait=menu
fi

# Nanoseconds all threads of the editor have run, and the times they were put on a core.
cpu_use() {
    cat /proc/"$app_pid"/task/*/schedstat 2>/dev/null | awk '{ s += $1; n += $3 } END { printf "%d %d\n", s, n }'
}

failed=0
measure() {   # NAME GOAL_PERCENT [KEYS...]
    local name=$1 goal=$2
    shift 2
    rm -rf "$workdir/slots"
    mkdir "$workdir/slots"
    "$samples" "$workdir/slots" >/dev/null
    # The editor places the X pointer; one left by the run before could hover a slot.
    command -v xdotool >/dev/null && xdotool mousemove 1279 1023
    "${run[@]}" "$workdir/slots" >"$workdir/app.log" 2>&1 &
    app_pid=$!
    sleep "$((${#run[@]} + 1))"   # start-up and the first frames (wine's takes longer)
    if ! kill -0 "$app_pid" 2>/dev/null; then
        echo "cpu_share: $binary ended during start-up:" >&2
        cat "$workdir/app.log" >&2
        exit 1
    fi
    if (($# > 0)); then
        local window
        window=$(xdotool search --sync --name '^zkedit' | head -1)
        xdotool windowfocus --sync "$window"
        xdotool key --delay 100 "$@"
        sleep 1
    fi
    local start_ns end_ns start_cpu end_cpu start_runs end_runs
    read -r start_cpu start_runs < <(cpu_use)
    start_ns=$(date +%s%N)
    sleep "$seconds"
    read -r end_cpu end_runs < <(cpu_use)
    end_ns=$(date +%s%N)
    stop_app
    # In the form the host wakes for each blink (about 2.4 a second): fewer than one wake
    # a second means the measurement saw no blinking cursor, whatever its share.
    local min_runs=0
    (($# > 0)) && min_runs=$seconds
    awk -v name="$name" -v goal="$goal" -v cpu=$((end_cpu - start_cpu)) -v wall=$((end_ns - start_ns)) \
        -v runs=$((end_runs - start_runs)) -v min_runs="$min_runs" 'BEGIN {
        share = 100 * cpu / wall;
        printf "%-5s cpu %.4f s over %.2f s, %d wakes: %.3f%% of one core (goal: under %s%%)\n", name, cpu / 1e9, wall / 1e9, runs, share, goal;
        if (runs < min_runs) {
            printf "%-5s FAILED: fewer than %d wakes, so no blink was measured (the form did not open?)\n", name, min_runs;
            exit 1;
        }
        exit share < goal ? 0 : 1;
    }' || failed=1
}

[[ $which_wait == form ]] || measure menu 0.05
[[ $which_wait == menu ]] || measure form 0.2 Down Down Return
exit $failed
