#!/usr/bin/env bash
# What the look for other writers costs: the headless start to the first wait (an empty
# script, status 3) and `zkedit set` (a save of one value, alternating so that each run
# writes), on a folder of ten slots and on a 1.44 MB floppy image holding them, each with
# IDLE idle processes of this user running beside against without them; and the headless
# start against an empty main compiled with -O2, spawned the same way. Runs are wall times
# of whole processes, A and B interleaved, RUNS pairs; each ratio is the median of the
# pairs' ratios. Prints ratios only as figures to read: the exit status is 1 when a goal
# is missed (with the processes within 1.3x of without; the start within 5x the empty
# main), 2 when something needed is missing.
#
#   bench/other_writers.sh [BUILD_DIR] [RUNS] [IDLE]   (default build, 40, 500)
set -euo pipefail

build=${1:-build}
runs=${2:-40}
idle=${3:-500}
name=other_writers
. "$(dirname "$0")/programs.sh"
for tool in mkfs.fat mcopy c++; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is not installed" >&2; exit 2; }
done
export MTOOLS_SKIP_CHECK=1

work=$(mktemp -d)
sleepers=()
cleanup() {
    ((${#sleepers[@]} == 0)) || kill "${sleepers[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/folder" "$work/state"
ten_slots "$work/folder"
mkfs.fat -C "$work/floppy.img" 1440 >/dev/null
mcopy -i "$work/floppy.img" "$work/folder"/SAVE* ::/
: >"$work/empty"
printf 'int main() { return 0; }\n' >"$work/main.cpp"
c++ -O2 -o "$work/main" "$work/main.cpp"
export XDG_STATE_HOME=$work/state

# One run of `set` that changes the slot: the value alternates between two (kept in a
# file: each run is timed in a subshell of its own).
echo 0 >"$work/flip"
set_once() {
    local flip
    read -r flip <"$work/flip"
    echo $((1 - flip)) >"$work/flip"
    "$binary" set "$1" 1 "expansions.0=$((40 + flip))"
}

status=0
# figure NAME CMD... -- ANCHOR...: the pairs now, into $work/NAME.PHASE.
phase=0
figure() {
    local file=$work/$1
    shift
    pair_times "$file.$phase" "$runs" "$@"
}

measure_all() {
    figure start-folder "$binary" --script "$work/empty" "$work/folder" -- "$work/main"
    figure start-image "$binary" --script "$work/empty" "$work/floppy.img" -- "$work/main"
    figure set-folder set_once "$work/folder" -- cp "$work/folder/SAVE1.ZKN" "$work/copy"
    figure set-image set_once "$work/floppy.img" -- mcopy -o -i "$work/floppy.img" "$work/folder/SAVE1.ZKN" ::/SAVE1.ZKN
}

measure_all
report "headless start, folder, against an empty main" "$work/start-folder.0" 5 || status=1
report "headless start, image, against an empty main" "$work/start-image.0" 5 || status=1

for ((i = 0; i < idle; i++)); do
    sleep 3600 &
    sleepers+=($!)
done
phase=1
measure_all
# Each figure beside the processes against the same figure without them, both taken as
# ratios to their anchor (an empty main, cp, mcopy -o), so that the machine's drift
# between the two phases cancels.
for f in start-folder:"headless start, folder" start-image:"headless start, image" \
         set-folder:"set, folder (anchor cp)" set-image:"set, image (anchor mcopy -o)"; do
    file=$work/${f%%:*}
    r0=$(ratio "$file.0")
    r1=$(ratio "$file.1")
    r=$(awk -v a="$r1" -v b="$r0" 'BEGIN { printf "%.2f", a / b }')
    printf '%s with %d idle processes against without: %sx (%.2fx and %.2fx the anchor; goal within 1.3x)\n' \
        "${f#*:}" "$idle" "$r" "$r1" "$r0"
    awk -v r="$r" 'BEGIN { exit !(r <= 1.3) }' || status=1
done
exit $status
