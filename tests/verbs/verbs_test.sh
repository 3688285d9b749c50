#!/bin/sh
# The command line as a script sees it: each case runs the real zkedit in a fresh copy
# of the made-up sample slots and checks its exit status and a part of what it printed.
#
#   verbs_test.sh ZKEDIT ZK_MAKE_SAMPLES WORK_DIR
set -u
zkedit=$(realpath "$1")
make_samples=$(realpath "$2")
work=$(realpath "$3")/verbs-work
failures=0

fresh() {
  rm -rf "$work"
  mkdir -p "$work"
  "$make_samples" "$work/s" >/dev/null || exit 1
  "$make_samples" "$work/orig" >/dev/null || exit 1   # the samples as made, to compare with
  head -c 100 "$work/s/SAVE1.ZKN" >"$work/s/SAVE5.ZKN"   # too short to be a save
  mv "$work/s/SAVE2.ZKN" "$work/s/save2.zkn"             # names in any case
  printf 'x' >"$work/notes.txt"
}

# run STATUS STREAM TEXT ARGS...: zkedit ARGS must end with STATUS and print TEXT (a
# fixed string, @S@ for the samples folder; empty: anything) on STREAM (out or err).
# ARGS starting with flock are a whole command line that runs zkedit under flock(1).
run() {
  want_status=$1 stream=$2 text=$(printf '%s' "$3" | sed "s|@S@|$work/s|g")
  shift 3
  (cd "$work" && if [ "$1" = flock ]; then "$@"; else "$zkedit" "$@"; fi >"$work/out" 2>"$work/err" </dev/null)
  status=$?
  if [ "$status" -ne "$want_status" ] || { [ -n "$text" ] && ! grep -qF -- "$text" "$work/$stream"; }; then
    echo "FAIL: zkedit $*: status $status (expected $want_status), $stream should hold: $text"
    echo "--- stdout:"; cat "$work/out"; echo "--- stderr:"; cat "$work/err"
    failures=$((failures + 1))
  fi
}

# bytes FILE OFFSET COUNT: the bytes there, in decimal.
bytes() { od -An -tu1 -j "$2" -N "$3" "$1" | tr -s ' ' | sed 's/^ //; s/ $//'; }

# expect WHAT COMMAND...: the command must succeed, else WHAT failed.
expect() {
  what=$1
  shift
  "$@" || { echo "FAIL: $what"; failures=$((failures + 1)); }
}

fresh

# Verbs and places.
run 0 out "0  SAVE0.ZKN  present  3 weapons: " list s
run 0 out "2  SAVE2.ZKN  present  1 weapon: " list s
run 0 out "4  SAVE4.ZKN  missing" list s
run 0 out "5  SAVE5.ZKN  too short (100 of 2326 bytes)" list s
run 0 out "1  SAVE1.ZKN  present  9 weapons: " list s/save2.zkn
run 0 out '"state": "too short"' list --json s
run 0 out '"state": "too short"' list s --json
run 0 out "Usage: zkedit list [--json] [PLACE]" list --help
for verb in dump get set from-json; do
  run 0 out "Usage: zkedit $verb " "$verb" --help
  run 0 out "4 no such slot file" "$verb" --help
done
run 0 out "zkedit list [--json] [PLACE]" --help
run 2 err "zkedit list: unknown option '--csv'; see zkedit list --help" list --csv s
run 2 err "zkedit list: an empty argument" list ''
run 2 err "more than one PLACE" list s s
run 1 err "is neither a folder nor a slot file" list notes.txt
run 2 err "'nowhere' does not exist" list nowhere
# A folder with no slot files is listed, and stderr says it holds none (along PATH too).
mkdir "$work/list"
run 0 err "zkedit list: $work/list holds no slot files (SAVE0.ZKN ... SAVE9.ZKN)" list list
run 0 out "9  SAVE9.ZKN  missing" list list
run 0 err "" list s
expect "list of a folder with slot files says nothing on stderr" [ ! -s "$work/err" ]
PATH="$work/s:$PATH" run 0 err "holds no slot files (SAVE0.ZKN ... SAVE9.ZKN); those listed were found along PATH" list list
mkfs.fat -C "$work/empty.img" 1232 >/dev/null
run 0 err "zkedit list: $work/empty.img::\\ holds no slot files" list empty.img
# ./list is a folder called list, not the verb.
run 2 err "more than one folder given: './list' and 's'" ./list s

# dump and get read; a missing slot is 4, one that cannot be a save 1.
# The verbs need no font and no display.
ZKEDIT_FONT_DIR="$work/no-fonts" DISPLAY= run 0 out "SAVE0.ZKN (slot 0): 3 weapons" dump s 0
run 0 out "SAVE0.ZKN (slot 0): 3 weapons" dump s 0
run 0 out "SAVE2.ZKN (slot 2): 1 weapon" dump s/save2.zkn
run 0 out '"name_bytes": "8e8e8dec8c5e8370838b83589643202020202020202000"' dump --json s SAVE1.ZKN
run 4 err "zkedit dump: no slot file SAVE4.ZKN in s or on PATH" dump s 4
run 1 err "SAVE5.ZKN is too short to be a save (100 of 2326 bytes)" dump s 5
run 2 err "bad SLOT 'x'" dump s x
run 2 err "no SLOT given" dump
run 0 out "120" get s 0 weapons.1.power
run 0 out "1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1" get s/SAVE0.ZKN items
run 2 err "no key 'weapons.0.power'" get s 0 weapons.0.power
run 2 err "SLOT and KEY are needed" get s

# set writes the backup with the bytes as read, then the slot with the changes.
run 0 out "wrote SAVE0.ZKN; SAVE0.old holds it as it was" set s 0 weapons.1.power=-2 items=all expansions.3=7
expect "set: the backup holds the slot as read" cmp -s "$work/s/SAVE0.old" "$work/orig/SAVE0.ZKN"
expect "set: weapons.1.power" [ "$(bytes "$work/s/SAVE0.ZKN" 156 2)" = "254 255" ]
expect "set: items=all" [ "$(bytes "$work/s/SAVE0.ZKN" 694 16)" = "1 1 1 1 1 1 1 1 1 8 1 1 1 1 1 1" ]
expect "set: expansions.3" [ "$(bytes "$work/s/SAVE0.ZKN" 710 4)" = "10 20 30 7" ]
run 0 out "wrote SAVE0.ZKN" set s 0 weapons.1.power=5
expect "set again: the backup holds the state before it" [ "$(bytes "$work/s/SAVE0.old" 156 2)" = "254 255" ]
run 0 out "weapons.1.power: 120 -> 1" set --dry-run s 1 weapons.1.power=1
run 0 out "dry run: nothing written" set s 1 --dry-run weapons.1.power=1
run 0 out "no change; nothing written" set s 1 weapons.1.power=120
run 2 err "zkedit set: weapons.1.power: '99999' is not a whole number from -32768 to 32767" set s 1 items=all weapons.1.power=99999
run 2 err "no key 'weapons.1.colour'" set s 1 weapons.1.colour=1
run 2 err "'weapons.1.power' is not KEY=VALUE" set s 1 weapons.1.power
run 2 err "no KEY=VALUE given" set s 1
expect "refused sets write nothing" cmp -s "$work/s/SAVE1.ZKN" "$work/orig/SAVE1.ZKN"
expect "refused sets write no backup" [ ! -e "$work/s/SAVE1.old" ]
run 4 err "no slot file SAVE4.ZKN in s or on PATH" set s 4 items=all
run 1 err "SAVE5.ZKN is too short to be a save" set s 5 items=all
chmod a-w "$work/s/SAVE3.ZKN"
run 1 err "SAVE3.ZKN cannot be opened for writing" set s 3 items=all
mkdir "$work/s/SAVE1.old"
run 1 err "the backup SAVE1.old cannot be written; SAVE1.ZKN is unchanged" set s 1 items=all
expect "a backup that cannot be written leaves the slot alone" cmp -s "$work/s/SAVE1.ZKN" "$work/orig/SAVE1.ZKN"
# A writer takes the place's lock: while another holds it, nothing is written.
if command -v flock >/dev/null; then
  cp "$work/orig/SAVE1.ZKN" "$work/s/SAVE6.ZKN"
  run 1 err "'s' is in use by another zkedit" flock -o "$work/s" "$zkedit" set s 6 items=all
  expect "a locked place is not written" cmp -s "$work/s/SAVE6.ZKN" "$work/orig/SAVE1.ZKN"
  run 0 out "dry run: nothing written" flock -o "$work/s" "$zkedit" set --dry-run s 6 items=all
fi
# A slot found only along PATH is read, but never written, as the editor's save does.
mkdir "$work/p"
cp "$work/orig/SAVE1.ZKN" "$work/p/SAVE7.ZKN"
PATH="$work/p:$PATH" run 0 out "present  9 weapons" list s
PATH="$work/p:$PATH" run 0 out "120" get s 7 weapons.1.power
PATH="$work/p:$PATH" run 4 err "no slot file SAVE7.ZKN in s (only $work/p/SAVE7.ZKN on PATH)" set s 7 items=all
expect "a slot on PATH is not written" cmp -s "$work/p/SAVE7.ZKN" "$work/orig/SAVE1.ZKN"
expect "a slot on PATH gets no backup" [ ! -e "$work/s/SAVE7.old" ]

# from-json rebuilds every sample slot from its dump alone.
fresh
for n in 0 1 2 3; do
  (cd "$work" && "$zkedit" dump --json s "$n" >"$work/dump$n.json")
  slot=$(ls "$work/s" | grep -i "^save$n.zkn")
  cp "$work/orig/SAVE$(( (n + 1) % 4 )).ZKN" "$work/s/$slot"   # other bytes in its place
  run 0 out "wrote SAVE$n.ZKN" from-json s "$n" "$work/dump$n.json"
  expect "from-json rebuilds slot $n" cmp -s "$work/s/$slot" "$work/orig/SAVE$n.ZKN"
done
run 0 out "no change; nothing written" from-json s 0 "$work/dump0.json"
run 0 out "no change; nothing written" from-json s/SAVE0.ZKN dump0.json   # SLOT FILE
printf '{"weapons": 3}' >"$work/bad.json"
run 2 err "zkedit from-json: JSON weapons: must be an array of at most 9 objects" from-json s 0 bad.json
printf '{"weapons":[{"number":1,"power":1}]}' >"$work/part.json"
run 0 out "weapons.1.power: 120 -> 1" from-json --dry-run s 0 part.json
run 2 err "cannot read the JSON file 'nothing.json'" from-json s 0 nothing.json
run 2 err "the input is not JSON" from-json s 0 -
head -c 1100000 /dev/zero >"$work/big.json"
run 2 err "cannot read the JSON file 'big.json': it is larger than 1 MiB" from-json s 0 big.json
run 0 out "weapons.4.name: '' -> " from-json --dry-run s 0 "$work/dump1.json"
expect "a dry run writes nothing" cmp -s "$work/s/SAVE0.ZKN" "$work/orig/SAVE0.ZKN"
(cd "$work" && "$zkedit" from-json s 3 <"$work/dump1.json" >/dev/null)
expect "from-json reads standard input by default" cmp -s "$work/s/SAVE3.ZKN" "$work/orig/SAVE1.ZKN"

(cd "$work" && "$zkedit" from-json s 0 - >"$work/out" 2>"$work/err" <&-)
expect "from-json with standard input closed: status 2" [ $? -eq 2 ]
expect "from-json with standard input closed says there is no input" \
  grep -qF "zkedit from-json: no JSON input: standard input is closed" "$work/err"

# A backup is zkedit's own file: a link planted in its name is replaced, and what it
# points at, outside the place, stays as it was. A slot file that is a link keeps it.
printf 'victim' >"$work/victim.txt"
rm -f "$work/s/SAVE0.old"
expect "a link planted as the backup" ln -s ../victim.txt "$work/s/SAVE0.old"
run 0 out "wrote SAVE0.ZKN; SAVE0.old holds it as it was" set s 0 weapons.1.power=5
expect "a planted backup link: the file outside is untouched" [ "$(cat "$work/victim.txt")" = victim ]
expect "a planted backup link: the backup is a file in the place" sh -c '[ -f "$1" ] && [ ! -L "$1" ]' - "$work/s/SAVE0.old"
expect "a planted backup link: the backup holds the slot as read" cmp -s "$work/s/SAVE0.old" "$work/orig/SAVE0.ZKN"
mkdir "$work/real"
mv "$work/s/SAVE3.ZKN" "$work/real/SAVE3.ZKN"
expect "a slot file that is a link" ln -s ../real/SAVE3.ZKN "$work/s/SAVE3.ZKN"
run 0 out "wrote SAVE3.ZKN" set s 3 weapons.1.power=6
expect "a slot file that is a link keeps it" [ -L "$work/s/SAVE3.ZKN" ]
expect "a slot file that is a link has its target written" [ "$(bytes "$work/real/SAVE3.ZKN" 156 2)" = "6 0" ]

# A history folder that cannot be written: the save goes on, and one line names the
# state folder (the owner's write permission counts, even for root).
mkdir "$work/ro-state" && chmod a-w "$work/ro-state"
XDG_STATE_HOME="$work/ro-state" run 0 err "is not kept in the history (the state folder '$work/ro-state' is not writable)" set s 1 weapons.1.power=7
chmod u+w "$work/ro-state"

# Under any umask the folders zkedit makes for itself stay its owner's to fill: two saves
# and a restore keep every version, say nothing on stderr, and the restore brings back
# the first save.
for masked in "0222 11 12" "0777 21 22"; do
  # shellcheck disable=SC2086
  set -- $masked
  mask=$1 first=$2 second=$3
  for args in "set s 1 weapons.1.power=$first" "set s 1 weapons.1.power=$second" "restore s 1"; do
    # shellcheck disable=SC2086
    (cd "$work" && umask $mask && XDG_STATE_HOME="$work/state-$mask" exec "$zkedit" $args) \
      >"$work/out" 2>"$work/err" </dev/null
    status=$?
    if [ $status -ne 0 ] || [ -s "$work/err" ]; then
      echo "FAIL: umask $mask: zkedit $args: status $status"; cat "$work/err"; failures=$((failures + 1))
    fi
  done
  expect "umask $mask: the restore brings back the first save" [ "$(bytes "$work/s/SAVE1.ZKN" 156 2)" = "$first 0" ]
  expect "umask $mask: every version is kept" \
    [ "$(cd "$work" && XDG_STATE_HOME="$work/state-$mask" "$zkedit" history s 1 | wc -l)" -eq 3 ]
done

# Output that does not all go out is status 1 and one line on stderr: a full disk, a
# closed standard output, a reader that has gone.
for args in "list s" "dump s 0" "dump --json s 1" "get s 0 weapons.1.power" "history s" \
            "set --dry-run s 1 weapons.1.power=1" "copy --dry-run s 0 4" "--help" "--version" "list --help"; do
  for where in full closed gone; do
    rm -f "$work/err" "$work/status"
    # shellcheck disable=SC2086
    case $where in
      full) (cd "$work" && "$zkedit" $args >/dev/full 2>"$work/err"; echo $? >"$work/status") ;;
      closed) (cd "$work" && "$zkedit" $args >&- 2>"$work/err"; echo $? >"$work/status") ;;
      # The writer waits until the reader has gone: its pipe is full, then refuses.
      gone) { trap '' PIPE; while printf x 2>/dev/null; do :; done; trap - PIPE
              cd "$work" && "$zkedit" $args 2>"$work/err"; echo $? >"$work/status"; } | true ;;
    esac
    if [ "$(cat "$work/status")" != 1 ] || [ "$(wc -l <"$work/err")" -ne 1 ] ||
       ! grep -q "the output did not all go out" "$work/err"; then
      echo "FAIL: zkedit $args, output $where: status $(cat "$work/status"), stderr:"; cat "$work/err"
      failures=$((failures + 1))
    fi
  done
done

# The verbs on a disk image: set writes the backup and the slot inside it, and the file
# system stays clean.
if command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null && command -v fsck.fat >/dev/null; then
  export MTOOLS_SKIP_CHECK=1
  export XDG_STATE_HOME="$work/image-state"   # a history of this run's own, to count versions in
  mkfs.fat -C "$work/disk.img" 1232 >/dev/null
  mcopy -i "$work/disk.img" "$work/orig/SAVE1.ZKN" ::save1.zkn
  run 0 out "1  SAVE1.ZKN  present  9 weapons" list disk.img
  run 0 out "wrote SAVE1.ZKN; SAVE1.old holds it as it was" set disk.img 1 weapons.1.ammo=513
  mcopy -i "$work/disk.img" ::save1.zkn "$work/from-image" && mcopy -i "$work/disk.img" ::SAVE1.old "$work/from-image.old"
  expect "set in an image: the slot" [ "$(bytes "$work/from-image" 158 2)" = "1 2" ]
  expect "set in an image: the backup" cmp -s "$work/from-image.old" "$work/orig/SAVE1.ZKN"
  expect "set in an image: the file system is clean" fsck.fat -n "$work/disk.img" >/dev/null
  (cd "$work" && "$zkedit" dump --json disk.img 1 >"$work/image.json")
  run 0 out "no change; nothing written" from-json disk.img::/ 1 image.json
  # With standard output closed, nothing the verb prints goes into the image.
  (cd "$work" && "$zkedit" set disk.img 1 weapons.1.ammo=514 >&- 2>"$work/err")
  expect "set with output closed: status 1" [ $? -eq 1 ]
  expect "set with output closed: one line says so" grep -qF "the output did not all go out (standard output is closed)" "$work/err"
  expect "set with output closed: the file system is clean" fsck.fat -n "$work/disk.img" >/dev/null
  mcopy -o -i "$work/disk.img" ::save1.zkn "$work/from-image"
  expect "set with output closed: the slot is written" [ "$(bytes "$work/from-image" 158 2)" = "2 2" ]
  # Every name of one image shares its history: a symbolic link and a hard link to it.
  ln -s disk.img "$work/disk-link.img"
  ln "$work/disk.img" "$work/disk-hard.img"
  run 0 out "wrote SAVE1.ZKN" set disk-link.img 1 weapons.1.ammo=515
  run 0 out "wrote SAVE1.ZKN" set disk-hard.img 1 weapons.1.ammo=516
  for name in disk.img disk-link.img disk-hard.img; do
    (cd "$work" && "$zkedit" history "$name" 1 >"$work/out")
    expect "the history of $name holds the versions kept under every name" [ "$(grep -c '^SAVE1.ZKN ' "$work/out")" -eq 4 ]
  done
  run 0 out "restored SAVE1.ZKN" restore disk-hard.img 1
  expect "a restore through one name puts back what another kept" [ "$(mcopy -i "$work/disk.img" ::save1.zkn - | od -An -tu1 -j 158 -N 2 | tr -s ' ')" = " 3 2" ]
fi

# A headless script that runs out is 3.
run 3 "" "" --script /dev/null s

# The editor: a slot file opens its folder (the desktop entry's Exec=zkedit %f); an
# empty folder name is a usage error.
printf 'click left 200 120\nkey ESC\nkey ESC\nkey ESC\nkey y\nmove 600 20\nkey RETURN\nkey y\n' >"$work/script"
run 0 "" "" --script "$work/script" "$work/s/save2.zkn"
[ -f "$work/s/SAVE1.old" ] || { echo "FAIL: the editor on a slot file did not save in its folder"; failures=$((failures + 1)); }
run 2 err "an empty name is no folder" --script "$work/script" ''

# The verbs load only what they use: not FreeType, libpng or what they bring, which only
# the editor's hosts need (the dynamic loader's own account of the files it opened).
for args in "list s" "dump --json s 1" "set s 3 weapons.1.ammo=7"; do
  # shellcheck disable=SC2086
  loaded=$(cd "$work" && LD_DEBUG=files "$zkedit" $args 2>&1 >/dev/null | grep -oE 'file=[^ ]*(freetype|png|brotli)[^ ]*' | sort -u)
  expect "zkedit $args loads no FreeType or libpng: $loaded" [ -z "$loaded" ]
done

[ "$failures" -eq 0 ] && echo "all cases passed"
[ "$failures" -eq 0 ]
