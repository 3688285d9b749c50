#!/usr/bin/env bash
# The verbs of zkedit.exe under wine against the native zkedit's: wall time a run of
# `list` of ten slots, `dump --json` of one, `set` of one field in a folder (backup,
# history copy and slot file written and flushed) and `list` of a floppy image, each
# averaged over RUNS runs. Wine's own start is taken out: the time of a run of
# `zkedit.exe --version` (wine starting a program, which then does next to nothing) is
# subtracted from each Windows figure; the native figures are whole runs. Prints each
# figure and the ratio (goal: within 2x); exit status 1 when a ratio is 2 or more.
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
trap 'rm -rf "$workdir"' EXIT
mkdir "$workdir/native" "$workdir/windows"
for side in native windows; do
    ten_slots "$workdir/$side/s"
    mkfs.fat -C "$workdir/$side/disk.img" 1440 >/dev/null
    mcopy -i "$workdir/$side/disk.img" "$workdir/$side/s/SAVE1.ZKN" ::SAVE1.ZKN
done
export XDG_STATE_HOME=$workdir/native-state

# ms SIDE ARGS...: the wall time in ms of one run of zkedit ARGS (@N@: the run's number,
# so that each set changes the slot) on SIDE: the average
# of RUNS runs, the least of five such rounds (the machine's other work only adds).
ms() {
    local side=$1
    shift
    local run=("$binary")
    [[ $side == windows ]] && run=("$wine_run" "$exe")
    (cd "$workdir/$side" && "${run[@]}" "$@" >/dev/null 2>&1)   # once: the page cache, wine's server
    local start end least=
    for ((round = 0; round < 5; round++)); do
        start=$(date +%s%N)
        for ((i = 0; i < runs; i++)); do
            (cd "$workdir/$side" && "${run[@]}" "${@//@N@/$((round * runs + i + 1))}" >/dev/null 2>&1)
        done
        end=$(date +%s%N)
        [[ -z $least || $((end - start)) -lt $least ]] && least=$((end - start))
    done
    awk -v ns="$least" -v n="$runs" 'BEGIN { printf "%.2f", ns / n / 1e6 }'
}

ms windows --version >/dev/null   # wine's server started and its files in the page cache
wine_start=$(ms windows --version)
echo "wine's start (a run of zkedit.exe --version): $wine_start ms"
status=0
measure() {
    local what=$1
    shift
    local native windows own ratio
    native=$(ms native "$@")
    windows=$(ms windows "$@")
    own=$(awk -v w="$windows" -v s="$wine_start" 'BEGIN { d = w - s; printf "%.2f", d < 0 ? 0 : d }')
    ratio=$(awk -v o="$own" -v n="$native" 'BEGIN { printf "%.2f", o / n }')
    echo "$what: under wine $windows ms, $own ms past wine's start; native $native ms: ${ratio}x (goal within 2x; $runs runs)"
    awk -v r="$ratio" 'BEGIN { exit !(r < 2) }' || status=1
}
measure "zkedit list, ten slots" list s
measure "zkedit dump --json, one slot" dump --json s 1
measure "zkedit set, one field" set s 1 weapons.1.power=@N@
measure "zkedit list, floppy image" list disk.img
exit $status
