#!/usr/bin/env bash
# The verbs of zkedit.exe under wine against the native zkedit's: wall time a run of
# `list` of ten slots, `dump --json` of one, `set` of one field in a folder (backup,
# history copy and slot file written and flushed) and `list` of a floppy image, each
# averaged over RUNS runs, the native run, wine's start and the Windows run taken in
# turn, run by run, so that they meet the machine's other work alike. Wine's own start
# is taken out: the time of a run of `zkedit.exe --version` (wine starting a program,
# which then does next to nothing) is subtracted from each Windows figure; the native
# figures are whole runs. A wine program waits meanwhile (cmd.exe on a pipe), so that
# wine's own programs never end between two runs (a run after they ended waits a second
# or so for them to start again). Prints each figure and the ratio (goal: within 2x);
# exit status 1 when a ratio is 2 or more.
#
#   bench/windows_verbs.sh [BUILD_DIR] [WINDOWS_BUILD_DIR] [RUNS]   (default build, build-windows, 10)
set -euo pipefail

build=${1:-build}
windows_build=${2:-build-windows}
runs=${3:-10}
name=windows_verbs
. "$(dirname "$0")/programs.sh"
binary=$(realpath "$binary")
exe=$(realpath "$windows_build/zkedit.exe")
wine_run=$(realpath "$(dirname "$0")/../.ci/wine.sh")
[[ -f $exe ]] || { echo "$name: no $exe (./run.sh --windows builds it)" >&2; exit 2; }
export WINEPREFIX=${WINEPREFIX:-$(realpath "$windows_build")/wine}

workdir=$(mktemp -d)
keep=()
trap 'kill "${keep[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$workdir"' EXIT
mkdir "$workdir/native" "$workdir/windows"
for side in native windows; do
    ten_slots "$workdir/$side/s"
    mkfs.fat -C "$workdir/$side/disk.img" 1440 >/dev/null
    mcopy -i "$workdir/$side/disk.img" "$workdir/$side/s/SAVE1.ZKN" ::SAVE1.ZKN
done
export XDG_STATE_HOME=$workdir/native-state

# timed ARGS...: "NATIVE START WINDOWS", the wall time in ms of a run of the native
# zkedit ARGS, of zkedit.exe --version (wine's start) and of zkedit.exe ARGS under wine
# (@N@: the run's number, so that each set changes the slot), the three in turn: each
# the average of its RUNS runs in a round, the least of five rounds (the machine's other
# work only adds).
timed() {
    local native=("$binary") windows=("$wine_run" "$exe")
    # Once each: the page cache.
    (cd "$workdir/native" && "${native[@]}" "$@" >/dev/null 2>&1) || true
    (cd "$workdir/windows" && "${windows[@]}" "$@" >/dev/null 2>&1) || true
    local t0 t1 t2 t3 n sums least=(0 0 0) k
    for ((round = 0; round < 5; round++)); do
        sums=(0 0 0)
        for ((i = 0; i < runs; i++)); do
            n=$((round * runs + i + 1))
            t0=${EPOCHREALTIME/./}
            (cd "$workdir/native" && "${native[@]}" "${@//@N@/$n}" >/dev/null 2>&1) || true
            t1=${EPOCHREALTIME/./}
            (cd "$workdir/windows" && "${windows[@]}" --version >/dev/null 2>&1) || true
            t2=${EPOCHREALTIME/./}
            (cd "$workdir/windows" && "${windows[@]}" "${@//@N@/$n}" >/dev/null 2>&1) || true
            t3=${EPOCHREALTIME/./}
            sums=($((sums[0] + t1 - t0)) $((sums[1] + t2 - t1)) $((sums[2] + t3 - t2)))
        done
        for k in 0 1 2; do
            if ((round == 0 || sums[k] < least[k])); then least[k]=${sums[k]}; fi
        done
    done
    awk -v a="${least[0]}" -v b="${least[1]}" -v c="${least[2]}" -v n="$runs" \
        'BEGIN { printf "%.2f %.2f %.2f\n", a / n / 1e3, b / n / 1e3, c / n / 1e3 }'
}

# The waiting wine program: cmd.exe reading a pipe that nothing writes into until the end.
mkfifo "$workdir/idle"
sleep 3600 >"$workdir/idle" &
keep+=($!)
"$wine_run" cmd.exe <"$workdir/idle" >/dev/null 2>&1 &
keep+=($!)
(cd "$workdir/windows" && "$wine_run" "$exe" --version >/dev/null 2>&1)   # its files in the page cache
status=0
measure() {
    local what=$1
    shift
    local native wine_start windows own ratio
    read -r native wine_start windows < <(timed "$@")
    own=$(awk -v w="$windows" -v s="$wine_start" 'BEGIN { d = w - s; printf "%.2f", d < 0 ? 0 : d }')
    ratio=$(awk -v o="$own" -v n="$native" 'BEGIN { printf "%.2f", o / n }')
    echo "$what: under wine $windows ms, $own ms past wine's start ($wine_start ms); native $native ms:" \
        "${ratio}x (goal within 2x; $runs runs)"
    awk -v r="$ratio" 'BEGIN { exit !(r < 2) }' || status=1
}
measure "zkedit list, ten slots" list s
measure "zkedit dump --json, one slot" dump --json s 1
measure "zkedit set, one field" set s 1 weapons.1.power=@N@
measure "zkedit list, floppy image" list disk.img
exit $status
