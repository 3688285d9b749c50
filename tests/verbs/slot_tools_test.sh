#!/bin/bash
# copy, diff, the history's changes, restore's VERSION and the verbs' help, as a script
# sees them: the real zkedit on a copy of the made-up sample slots (s), a second folder
# of them (a) and a FAT image made by mkfs.fat, each case a row of a table run in order,
# with checks of the files written between the tables.
#
#   slot_tools_test.sh ZKEDIT ZK_MAKE_SAMPLES WORK_DIR
set -u
zkedit=$(realpath "$1")
make_samples=$(realpath "$2")
work=$(realpath "$3")/slot-tools-work
failures=0

rm -rf "$work"
mkdir -p "$work"
export XDG_STATE_HOME=$work/state MTOOLS_SKIP_CHECK=1
unset ZKEDIT_PLACE
for d in s a orig me@host; do "$make_samples" "$work/$d" >/dev/null || exit 1; done
mkfs.fat -C "$work/disk.img" 1232 >/dev/null && mcopy -i "$work/disk.img" "$work/orig/SAVE2.ZKN" ::save1.zkn ||
  { echo "FAIL: no disk image (mkfs.fat, mtools)"; exit 1; }

# begun SLOT: the beginning, up to its year, that every kept version of SLOT in s shares,
# as history prints the stamps now (the year, unless the versions span a new year).
begun() {
  local stamp shared=
  for stamp in $(cd "$work" && "$zkedit" history s "$1" | awk '{ print substr($2, 1, 4) }'); do
    [[ -z $shared ]] && shared=$stamp
    while [[ $stamp != "$shared"* ]]; do shared=${shared%?}; done
  done
  echo "$shared"
}

# cases <<TABLE: a row "STATUS | STREAM | TEXT | ARGS": zkedit ARGS (split at blanks;
# leading NAME=VALUE words go to its environment) run in $work must end with STATUS and
# print the fixed string TEXT on STREAM (out or err; !out, !err: must not print it; an
# empty TEXT: anything, "-" with !out: nothing at all). In TEXT and ARGS, @OLD@ is the
# byte the sample had at 0900h and @BEGUN3@, @BEGUN5@ what begun gives for slot 3 or 5
# when the row runs, so that no row names a year.
cases() {
  set -f
  while IFS='|' read -r want stream text args; do
    want=${want// /}
    stream=${stream// /}
    [[ -z $want || $want == \#* ]] && continue
    text=${text#"${text%%[! ]*}"}
    text=${text%"${text##*[! ]}"}
    text=${text//@OLD@/$old_byte}
    for slot in 3 5; do
      if [[ $text$args == *@BEGUN$slot@* ]]; then
        begun=$(begun $slot)
        text=${text//@BEGUN$slot@/$begun}
        args=${args//@BEGUN$slot@/$begun}
      fi
    done
    read -ra words <<<"$args"
    envs=()
    while [[ ${#words[@]} -gt 0 && ${words[0]} == *=* && ${words[0]} != -* ]]; do
      envs+=("${words[0]}")
      words=("${words[@]:1}")
    done
    (cd "$work" && env "${envs[@]}" "$zkedit" "${words[@]}" >"$work/out" 2>"$work/err" </dev/null)
    status=$?
    file=$work/${stream#!}
    ok=1
    [[ $status -eq $want ]] || ok=0
    if [[ $stream == !* ]]; then
      if [[ $text == - ]]; then [[ -s $file ]] && ok=0
      elif grep -qF -- "$text" "$file"; then ok=0; fi
    elif [[ -n $text ]] && ! grep -qF -- "$text" "$file"; then
      ok=0
    fi
    if [[ $ok -eq 0 ]]; then
      echo "FAIL: zkedit ${words[*]}: status $status (expected $want), $stream: $text"
      echo "--- stdout:"; cat "$work/out"; echo "--- stderr:"; cat "$work/err"
      failures=$((failures + 1))
    fi
  done
  set +f
}

# expect WHAT COMMAND...: the command must succeed, else WHAT failed.
expect() {
  local what=$1
  shift
  "$@" || { echo "FAIL: $what"; failures=$((failures + 1)); }
}

# A slot file as slot 6 with the byte at 0900h (in the tail) changed.
cp "$work/orig/SAVE1.ZKN" "$work/s/SAVE6.ZKN"
printf '\x5a' | dd of="$work/s/SAVE6.ZKN" bs=1 seek=$((0x900)) conv=notrunc status=none
old_byte=$(od -An -tx1 -j $((0x900)) -N1 "$work/orig/SAVE1.ZKN" | tr -d ' ')

cases <<'TABLE'
# copy onto a missing slot makes it, with nothing to back up; a dry run writes nothing.
0 | out  | SAVE9.ZKN is missing and would be made    | copy --dry-run s 1 9
0 | out  | wrote SAVE5.ZKN, which was missing        | copy s 1 5
TABLE
expect "a dry run makes no slot" [ ! -e "$work/s/SAVE9.ZKN" ]
expect "copy onto a missing slot: the slot" cmp -s "$work/s/SAVE5.ZKN" "$work/orig/SAVE1.ZKN"
expect "copy onto a missing slot makes no backup" [ ! -e "$work/s/SAVE5.old" ]

cases <<'TABLE'
# diff: equal is 0 and silent, a difference 1, in the keys of set.
0 | !out | -                                         | diff s 1 5
0 | !out | -                                         | diff s/SAVE1.ZKN a/SAVE1.ZKN
0 | !out | -                                         | diff me@host/SAVE1.ZKN a/SAVE1.ZKN
0 | out  | weapons.1.power: 120 -> 150               | set s 5 weapons.1.power=150 items.2=1
1 | out  | weapons.1.power: 120 -> 150               | diff s 1 5
1 | out  | items.2: 0 -> 1                           | diff s 1 5
1 | out  | weapons.1.power: 150 -> 120               | diff s 5 a/SAVE1.ZKN
1 | out  | "key": "weapons.1.power",                 | diff --json s 1 5
1 | out  | "b": 150                                  | diff --json s 1 5
1 | !out | tail                                      | diff s 1 5
1 | out  | tail 0900: @OLD@ -> 5a                    | diff s 1 6
1 | out  | "area": "tail",                           | diff --json s 1 6
1 | out  | weapons.4.name: '' -> '光子魚雷'            | diff s 2 1
# a kept version: the copy that set replaced
1 | out  | weapons.1.power: 120 -> 150               | diff s 5@@BEGUN5@ 5
0 | !out | -                                         | diff s 5@@BEGUN5@ 1
0 | !out | -                                         | ZKEDIT_PLACE=s diff 5@20 s/SAVE1.ZKN
1 | out  | weapons.2.name: '' -> '重粒子ブラスター'      | diff disk.img::SAVE1.ZKN a/SAVE1.ZKN
4 | err  | zkedit diff: no slot file SAVE4.ZKN in s or on PATH | diff s 4 1
4 | err  | no version 2099 of SAVE5.ZKN is kept      | diff s 5@2099 5
2 | err  | zkedit diff: bad B 'x'                    | diff s 1 x
2 | err  | bad A '1@20-'                             | diff s 1@20- 1
2 | err  | A and B are needed                        | diff s 1
# copy from another place, SRC PLACE DST; from an image, onto an image; from a version.
0 | out  | wrote SAVE7.ZKN, which was missing        | copy a/SAVE3.ZKN s 7
0 | out  | wrote SAVE8.ZKN, which was missing        | copy disk.img::SAVE1.ZKN s 8
0 | out  | wrote SAVE1.ZKN; SAVE1.old holds it as it was | copy a/SAVE0.ZKN disk.img 1
0 | out  | wrote SAVE3.ZKN, which was missing        | copy a/SAVE3.ZKN disk.img 3
0 | out  | wrote SAVE0.ZKN; SAVE0.old holds it as it was | copy s 5@@BEGUN5@ 0
0 | out  | no change; nothing written                | copy s 0 0
2 | err  | DST '1@20' is a kept version              | copy s 0 1@20
2 | err  | bad SRC 'x'                               | copy s x 1
2 | err  | SRC and DST are needed                    | copy s
4 | err  | no slot file SAVE4.ZKN in s or on PATH    | copy s 4 1
TABLE

expect "copy from another place" cmp -s "$work/s/SAVE7.ZKN" "$work/orig/SAVE3.ZKN"
expect "copy from an image" cmp -s "$work/s/SAVE8.ZKN" "$work/orig/SAVE2.ZKN"
mcopy -n -i "$work/disk.img" ::save1.zkn "$work/image-slot" && mcopy -n -i "$work/disk.img" ::save1.old "$work/image-old"
expect "copy onto an image: the slot" cmp -s "$work/image-slot" "$work/orig/SAVE0.ZKN"
expect "copy onto an image: the backup" cmp -s "$work/image-old" "$work/orig/SAVE2.ZKN"
mcopy -n -i "$work/disk.img" ::save3.zkn "$work/image-new"
expect "copy onto a missing slot in an image" cmp -s "$work/image-new" "$work/orig/SAVE3.ZKN"
expect "copy onto an image: the file system is clean" fsck.fat -n "$work/disk.img" >/dev/null
expect "copy from a version: the slot" cmp -s "$work/s/SAVE0.ZKN" "$work/orig/SAVE1.ZKN"
expect "copy: the backup holds the slot as it was" cmp -s "$work/s/SAVE0.old" "$work/orig/SAVE0.ZKN"
expect "copy: what the slot held is kept" bash -c "'$zkedit' diff '$work/s' 0@20 '$work/orig/SAVE0.ZKN'"

# The history tells its versions apart by what changed; restore takes any unique
# beginning of a stamp. Slot 3 gets three versions: as made, after one key, after all items.
cases <<'TABLE'
0 | out  | wrote SAVE3.ZKN                           | set s 3 expansions.0=1
0 | out  | wrote SAVE3.ZKN                           | set s 3 items=all
0 | out  | wrote SAVE3.ZKN                           | set s 3 expansions.0=2
0 | out  | the oldest kept                           | history s 3
0 | out  | changed expansions.0  differs from the slot file now | history s 3
0 | out  | changed items.1, items.2, items.4, ... (  | history s 3
0 | out  | "changes": null                           | history --json s 3
2 | err  | VERSION '@BEGUN3@' is the beginning of 3 versions of SAVE3.ZKN | restore s 3 @BEGUN3@
2 | err  | VERSION '2' is the beginning of 3 versions | restore s 3 2
2 | err  | bad VERSION '20-'                         | restore s 3 20-
TABLE
# The oldest version by the shortest beginning of its stamp that no other version shares
# (two may be kept within one millisecond), from a place given by ZKEDIT_PLACE; then
# undone, and undone again.
stamps=$(cd "$work" && "$zkedit" history s 3 | awk '{print $2}')
oldest=$(echo "$stamps" | tail -1)
for n in $(seq 1 ${#oldest}); do
  [ "$(echo "$stamps" | grep -c "^${oldest:0:n}")" -eq 1 ] && break
done
cases <<TABLE
0 | out  | restored SAVE3.ZKN to the version of      | ZKEDIT_PLACE=s restore 3 ${oldest:0:n}
TABLE
expect "restore by a beginning: the slot as made" cmp -s "$work/s/SAVE3.ZKN" "$work/orig/SAVE3.ZKN"
cases <<'TABLE'
0 | out  | restored SAVE3.ZKN                        | restore s 3
0 | out  | restored SAVE3.ZKN                        | restore s 3
0 | out  | restored SAVE3.ZKN                        | restore s/SAVE3.ZKN
TABLE
# Two versions in a row are never the same bytes, however sets and restores follow.
paths=$(cd "$work" && "$zkedit" history --json s 3 | sed -n 's/^ *"path": "\(.*\)",*$/\1/p')
previous=
for path in $paths; do
  [[ -n $previous ]] && cmp -s "$previous" "$path" && { echo "FAIL: $previous and $path hold the same bytes"; failures=$((failures + 1)); }
  previous=$path
done
expect "the history lists its versions" [ "$(echo "$paths" | wc -l)" -ge 5 ]

# Help names the real default PLACE and ends with the verbs' own statuses; a verb
# mistyped beside a PLACE is named.
cases <<'TABLE'
0 | out  | default: $ZKEDIT_PLACE if set, else the working directory | copy --help
0 | out  | Usage: zkedit diff [--json] [PLACE] A B    | diff --help
0 | out  | 0 A and B are the same; 1 they differ      | diff --help
0 | !out | Exit status: 0 done (the editor         | list --help
0 | !out | headless                                  | set --help
0 | out  | 4 no such slot file (or version).          | restore --help
0 | out  | zkedit copy [--dry-run] [--force] [PLACE] SRC DST | --help
2 | err  | zkedit: 'lst' is not a verb (did you mean list?) | lst s
2 | err  | 'histroy' is not a verb (did you mean history?) | histroy s 1
2 | err  | 'frob' is not a verb (list, dump, get, set, from-json, copy, diff, history, restore) | frob s
2 | err  | 'lst' is not a verb (did you mean list?); 'lst' does not exist | lst
2 | err  | more than one folder given: 's' and 'a'   | s a
TABLE
# dump's offsets are hex, as the bytes beside them: weapons.1.rest begins at 00a2h.
(cd "$work" && "$zkedit" dump s 1) >"$work/dump"
expect "dump: offsets in hex" grep -q '^  00a2  ' "$work/dump"
expect "dump: the last row's offset" grep -q '^  090a  ' "$work/dump"
expect "dump: no offset in decimal" bash -c "! grep -q '^  0162  ' '$work/dump'"

[ "$failures" -eq 0 ] && echo "all cases passed"
[ "$failures" -eq 0 ]
