#!/usr/bin/env bash
# Time and peak memory (/usr/bin/time) of `zkedit list` on disk images built to make a
# folder search costly. Wide: a raw 31 MB hard disk whose FAT16 partition (512-byte
# clusters, made by mkfs.fat) has 4096 root folders, folder n starting at cluster 2 + n
# of one chain of 60000 clusters filled with deleted entries; a search that follows each
# folder's chain to its end reads that chain 4096 times over, one that reads each
# cluster once reads it once. Deep: the same disk with a chain of 4000 folders, each
# inside the last; a search that recurses and builds each path anew grows with the
# square of the depth. The figures are printed; the exit status is that of list.
#
#   bench/hostile_scan.sh [BUILD_DIR]   (default build)
set -euo pipefail

build=${1:-build}
name=hostile_scan
. "$(dirname "$0")/programs.sh"
[[ -x /usr/bin/time ]] || { echo "hostile_scan: /usr/bin/time is not installed" >&2; exit 2; }
command -v python3 >/dev/null || { echo "hostile_scan: python3 is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
image=$work/hostile.img
part=$((8 * 17 * 512))   # cylinder 1 of 8 heads and 17 sectors
size=$((31 * 1024 * 1024))

# hostile KIND: the partition's folders as the kind says (wide or deep).
hostile() {
python3 - "$image" "$part" "$1" <<'PY'
import struct, sys
path, part, kind = sys.argv[1], int(sys.argv[2]), sys.argv[3]
with open(path, 'r+b') as f:
    f.seek(part)
    boot = f.read(512)
    bps, spc, reserved, fats, root_entries = struct.unpack_from('<HBHBH', boot, 11)
    spf = struct.unpack_from('<H', boot, 22)[0]
    fat_at = part + reserved * bps
    root_at = fat_at + fats * spf * bps
    data_at = root_at + root_entries * 32
    cluster_bytes = spc * bps
    f.seek(fat_at)
    fat = bytearray(f.read(spf * bps))
    def folder(name, cluster):
        return name.ljust(11).encode() + b'\x10' + bytes(14) + struct.pack('<HI', cluster, 0)
    if kind == 'wide':
        # One chain of clusters 2 .. 60001, every entry of it a deleted one.
        chain, folders = 60000, 4096
        for c in range(2, 2 + chain):
            struct.pack_into('<H', fat, c * 2, c + 1 if c + 1 < 2 + chain else 0xFFFF)
        deleted = (b'\xe5DELETED TXT' + bytes(21)) * (cluster_bytes // 32)
        f.seek(data_at)
        for c in range(chain):
            f.write(deleted)
        # The root's folders, folder n starting at cluster 2 + n.
        f.seek(root_at)
        for n in range(folders):
            f.write(folder('D%07d' % n, 2 + n))
    else:
        # Folder n in cluster 2 + n, holding "." "..", and folder n + 1.
        levels = 4000
        f.seek(root_at)
        f.write(folder('D', 2))
        for n in range(levels):
            c = 2 + n
            struct.pack_into('<H', fat, c * 2, 0xFFFF)
            entries = folder('.', c) + folder('..', c - 1 if n else 0)
            if n + 1 < levels:
                entries += folder('D', c + 1)
            f.seek(data_at + n * cluster_bytes)
            f.write(entries.ljust(cluster_bytes, b'\0'))
    for copy in range(fats):
        f.seek(fat_at + copy * spf * bps)
        f.write(fat)
PY
}


# measure KIND WHAT: the image made afresh with KIND's folders, list timed.
measure() {
    truncate -s 0 "$image"
    truncate -s "$size" "$image"
    # The partition table in sector 1: a bootable DOS partition, active FAT16, from
    # cylinder 1 to the last (466 of 8 heads and 17 sectors: D2h 01h).
    printf '\240\221\0\0\0\0\0\0\0\0\1\0\0\0\322\001' | dd of="$image" bs=1 seek=512 conv=notrunc status=none
    mkfs.fat -S 512 -s 1 -F 16 -r 4096 --offset=$((part / 512)) "$image" $(( (size - part) / 1024 )) >/dev/null
    hostile "$1"
    /usr/bin/time -o "$work/time" -f '%e %M' "$binary" list "$image" >/dev/null 2>"$work/err" || {
        cat "$work/err" >&2
        exit 1
    }
    read -r seconds kb <"$work/time"
    echo "zkedit list of a hostile $((size / 1024 / 1024)) MB image ($2): $seconds s, peak memory $kb KB"
}
measure wide "4096 folders on one chain of 60000 clusters"
measure deep "a chain of 4000 nested folders"
