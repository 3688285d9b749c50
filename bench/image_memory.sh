#!/usr/bin/env bash
# Peak memory (maximum resident set, /usr/bin/time) of zkedit on a 512 MB disk image
# against the same ten slots in a folder: `zkedit list` (opening the place and reading
# every slot) and `zkedit set` (a save of one slot: backup and slot file). The image is a
# sparse raw hard disk with a PC-98 partition table and a FAT16 partition of 2048-byte
# sectors, made by mkfs.fat and filled by mcopy. The exit status is 1 when the growth
# reaches the goal of 2 MB.
#
#   bench/image_memory.sh [BUILD_DIR]   (default build)
set -euo pipefail

build=${1:-build}
name=image_memory
. "$(dirname "$0")/programs.sh"
[[ -x /usr/bin/time ]] || { echo "image_memory: /usr/bin/time is not installed" >&2; exit 2; }
export MTOOLS_SKIP_CHECK=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/folder"
ten_slots "$work/folder"

image=$work/game.img
part=$((8 * 17 * 512))   # cylinder 1 of 8 heads and 17 sectors
truncate -s 512M "$image"
# The partition table in sector 1: a bootable DOS partition, active FAT16, from cylinder 1
# to the last (7709 of 8 heads and 17 sectors: 1Dh 1Eh).
printf '\240\221\0\0\0\0\0\0\0\0\1\0\0\0\035\036' | dd of="$image" bs=1 seek=512 conv=notrunc status=none
mkfs.fat -S 2048 -F 16 --offset=$((part / 2048)) "$image" $(( (512 * 1024 * 1024 - part) / 1024 )) >/dev/null
mmd -i "$image@@$part" ::/GAMES ::/GAMES/ZK
mcopy -i "$image@@$part" "$work/folder"/SAVE* ::/GAMES/ZK/

status=0
# measure NAME ARGS...: peak memory of zkedit ARGS with PLACE the folder, then the image.
measure() {
    local name=$1
    shift
    local folder image_kb
    folder=$(/usr/bin/time -f %M "$binary" "${@/#PLACE/$work/folder}" 2>&1 >/dev/null | tail -n 1)
    image_kb=$(/usr/bin/time -f %M "$binary" "${@/#PLACE/$image}" 2>&1 >/dev/null | tail -n 1)
    echo "$name: $folder KB in the folder, $image_kb KB in the image: $((image_kb - folder)) KB more (goal under 2048)"
    ((image_kb - folder < 2048)) || status=1
}
measure "zkedit list" list PLACE
measure "zkedit set (a save)" set PLACE 1 expansions.0=7
exit $status
