#!/usr/bin/env bash
# Wall time of `zkedit set` on a slot inside a raw 2HD floppy image (backup and slot file
# each written beside the old bytes, the history copy, every flush) against the floor:
# `mcopy -o` of the same slot file into the image and an fdatasync of the image
# (`sync -d`), as a user would save it by hand. Also `set --force`, which skips the look
# for other writers (a walk through /proc), to show the write path's own share. Medians
# of RUNS runs each, interleaved; printed as ratios (goal within 2x). The exit status is
# 1 when the ratio of `set` misses it.
#
#   bench/image_set.sh [BUILD_DIR] [RUNS]   (default build, 41)
set -euo pipefail

build=${1:-build}
runs=${2:-41}
name=image_set
. "$(dirname "$0")/programs.sh"
export MTOOLS_SKIP_CHECK=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$samples" "$work" >/dev/null
image=$work/game.img
truncate -s 1261568 "$image"
mkfs.fat -F 12 -S 1024 -s 1 -r 192 "$image" >/dev/null
mcopy -i "$image" "$work"/SAVE?.ZKN ::/
export XDG_STATE_HOME=$work/state

now_us() { date +%s%6N; }
set_times=() force_times=() floor_times=()
for ((i = 0; i < runs; i++)); do
    start=$(now_us)
    "$binary" set "$image" 1 "weapons.1.power=$((i % 2 + 5))" >/dev/null
    set_times+=($(($(now_us) - start)))
    start=$(now_us)
    "$binary" set --force "$image" 1 "weapons.1.power=$((i % 2 + 7))" >/dev/null
    force_times+=($(($(now_us) - start)))
    start=$(now_us)
    mcopy -o -i "$image" "$work/SAVE1.ZKN" ::/SAVE1.ZKN
    sync -d "$image"
    floor_times+=($(($(now_us) - start)))
done
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
ms() { echo "$(($1 / 1000)).$(( ($1 % 1000) / 100 )) ms"; }
set_us=$(median "${set_times[@]}")
force_us=$(median "${force_times[@]}")
floor_us=$(median "${floor_times[@]}")
ratio() { awk -v a="$1" -v b="$floor_us" 'BEGIN { printf "%.2f", a / b }'; }
echo "mcopy -o and an fdatasync of the image: $(ms "$floor_us") (medians of $runs runs)"
echo "zkedit set in the image: $(ms "$set_us"), $(ratio "$set_us")x (goal within 2x)"
echo "zkedit set --force (no look for other writers): $(ms "$force_us"), $(ratio "$force_us")x"
awk -v r="$(ratio "$set_us")" 'BEGIN { exit !(r <= 2) }'
