#!/usr/bin/env bash
# CPU share of the window host while the program waits at its slot menu: starts the
# editor in a virtual X server, lets it settle, then reads the process's user and system
# time over a 10-second window from /proc. The goal is under 1% of one core.
#
#   bench/cpu_share.sh [BINARY] [SECONDS]     (default build/zkedit, 10)
set -euo pipefail

binary=${1:-build/zkedit}
seconds=${2:-10}
if [[ ! -x $binary ]]; then
    echo "cpu_share: no executable at $binary (build the zkedit target first)" >&2
    exit 2
fi
command -v Xvfb >/dev/null || { echo "cpu_share: Xvfb is not installed" >&2; exit 2; }

workdir=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$workdir"
}
trap cleanup EXIT

# A free display number: the first without a lock file.
display=99
while [[ -e /tmp/.X${display}-lock ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
    [[ -e /tmp/.X11-unix/X$display ]] && break
    sleep 0.1
done

DISPLAY=":$display" SDL_AUDIODRIVER=dummy "$binary" "$workdir" >"$workdir/app.log" 2>&1 &
app_pid=$!
sleep 2   # start-up and the first frames
if ! kill -0 "$app_pid" 2>/dev/null; then
    echo "cpu_share: $binary ended during start-up:" >&2
    cat "$workdir/app.log" >&2
    exit 1
fi

# Fields 14 and 15 of /proc/PID/stat: user and system time in clock ticks. The command
# name (field 2) may hold spaces, so count from the closing parenthesis.
cpu_ticks() {
    local stat
    stat=$(<"/proc/$app_pid/stat")
    stat=${stat##*) }
    read -r -a f <<<"$stat"
    echo $((f[11] + f[12]))
}
hz=$(getconf CLK_TCK)
start_ticks=$(cpu_ticks)
start_ns=$(date +%s%N)
sleep "$seconds"
end_ticks=$(cpu_ticks)
end_ns=$(date +%s%N)

awk -v t=$((end_ticks - start_ticks)) -v hz="$hz" -v ns=$((end_ns - start_ns)) 'BEGIN {
    cpu = t / hz; wall = ns / 1e9; share = 100 * cpu / wall;
    printf "cpu %.3f s over %.2f s: %.2f%% of one core (goal: under 1%%)\n", cpu, wall, share;
    exit share < 1 ? 0 : 1;
}'
