#!/usr/bin/env bash
# What the history costs as it grows: two places, each a folder holding one slot file
# whose history keeps SMALL and LARGE versions (one kept by `zkedit set`, the rest
# written here under their names, each differing from the one before). Wall times of
# whole processes, the two places interleaved, RUNS pairs; each ratio is the median of
# the pairs' ratios:
#   - `restore` of the newest version that differs (it keeps the slot file first), of a
#     version named by its whole stamp, and `diff SLOT@VERSION SLOT`, LARGE against SMALL
#     (goal within 1.3x), each also against `cp` of one version file;
#   - `history` and `history --json` of the slot at LARGE against `ls -l` of the place's
#     history folder (goal within 2x), and their peak memory (goal under 8 MB).
# The exit status is 1 when a goal is missed, 2 when something needed is missing.
#
#   bench/history_scale.sh [BUILD_DIR] [RUNS] [SMALL] [LARGE]   (default build, 40, 200, 2000)
set -euo pipefail

build=${1:-build}
runs=${2:-40}
small=${3:-200}
large=${4:-2000}
name=history_scale
. "$(dirname "$0")/programs.sh"
[[ -x /usr/bin/time ]] || { echo "$name: /usr/bin/time is not installed" >&2; exit 2; }
command -v python3 >/dev/null || { echo "$name: python3 is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$samples" "$work/samples" >/dev/null

# place N: $work/pN with SAVE1.ZKN and a history of N versions of it in $work/sN; prints
# the place's history folder.
place() {
    local n=$1 dir=$work/p$1 state=$work/s$1
    mkdir "$dir"
    cp "$work/samples/SAVE1.ZKN" "$dir/"
    XDG_STATE_HOME=$state "$binary" set "$dir" 1 expansions.0=41 >/dev/null
    local folder
    folder=$(find "$state/zkedit/history" -mindepth 1 -maxdepth 1 -type d)
    # The others before it, one second apart, from 2020 on; byte 2320 (in the tail, which
    # the editor does not interpret) and weapon 1's power tell them apart.
    python3 - "$folder" "$work/samples/SAVE1.ZKN" "$((n - 1))" <<'PY'
import os, sys, time
folder, slot, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
base = bytearray(open(slot, 'rb').read())
start = 1577836800  # 2020-01-01 00:00:00 UTC
for i in range(count):
    data = bytearray(base)
    data[2320] = i & 0xFF
    data[2321] = (i >> 8) & 0xFF
    stamp = time.strftime('%Y%m%d-%H%M%S', time.gmtime(start + i)) + '.000000'
    with open(os.path.join(folder, 'SAVE1-%s.ZKN' % stamp), 'wb') as f:
        f.write(data)
PY
    echo "$folder"
}
folder_small=$(place "$small")
folder_large=$(place "$large")
# stamp_of FOLDER K: the stamp of the K-th oldest version in FOLDER.
stamp_of() { ls "$1" | grep '^SAVE1-' | sort | sed -n "${2}p" | sed 's/^SAVE1-\(.*\)\.ZKN$/\1/'; }

# zk N ARGS...: zkedit on place N with its own history.
zk() {
    local n=$1
    shift
    XDG_STATE_HOME=$work/s$n "$binary" "${@//PLACE/$work/p$n}"
}
# restore_named N: a restore of one of two versions (the 11th and 12th oldest), the other
# the next time (the turn is kept in a file: each run is timed in a subshell of its own).
for n in "$small" "$large"; do
    folder=$folder_small
    [[ $n == "$large" ]] && folder=$folder_large
    stamp_of "$folder" 11 >"$work/named_$n"
    stamp_of "$folder" 12 >>"$work/named_$n"
    echo 0 >"$work/turn_$n"
done
restore_named() {
    local n=$1 turn first second
    { read -r first; read -r second; } <"$work/named_$n"
    read -r turn <"$work/turn_$n"
    echo $((1 - turn)) >"$work/turn_$n"
    if ((turn)); then zk "$n" restore PLACE 1 "$second"; else zk "$n" restore PLACE 1 "$first"; fi
}
version=$folder_small/$(ls "$folder_small" | grep '^SAVE1-' | head -n 1)

status=0
pair_times "$work/restore" "$runs" zk "$large" restore PLACE 1 -- zk "$small" restore PLACE 1
report "restore, $large versions against $small" "$work/restore" 1.3 || status=1
pair_times "$work/restore-cp" "$runs" zk "$large" restore PLACE 1 -- cp "$version" "$work/copy"
report "restore at $large versions against cp of one version" "$work/restore-cp" -
pair_times "$work/named" "$runs" restore_named "$large" -- restore_named "$small"
report "restore of a version named by its stamp, $large versions against $small" "$work/named" 1.3 || status=1
stamp_large=$(stamp_of "$folder_large" 5)
stamp_small=$(stamp_of "$folder_small" 5)
pair_times "$work/diff" "$runs" zk "$large" diff PLACE "1@$stamp_large" 1 -- zk "$small" diff PLACE "1@$stamp_small" 1
report "diff SLOT@VERSION, $large versions against $small" "$work/diff" 1.3 || status=1
for json in "" --json; do
    pair_times "$work/history$json" "$runs" zk "$large" history $json PLACE 1 -- ls -l "$folder_large"
    report "history${json:+ $json} at $large versions against ls -l of its folder" "$work/history$json" 2 || status=1
    kb=$(XDG_STATE_HOME=$work/s$large /usr/bin/time -f %M "$binary" history $json "$work/p$large" 1 2>&1 >/dev/null | tail -n 1)
    echo "history${json:+ $json} at $large versions: peak memory $kb KB (goal under 8192)"
    ((kb < 8192)) || status=1
done
exit $status
