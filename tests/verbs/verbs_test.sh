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
  head -c 100 "$work/s/SAVE1.ZKN" >"$work/s/SAVE5.ZKN"   # too short to be a save
  mv "$work/s/SAVE2.ZKN" "$work/s/save2.zkn"             # names in any case
  printf 'x' >"$work/notes.txt"
}

# run STATUS STREAM TEXT ARGS...: zkedit ARGS must end with STATUS and print TEXT (a
# fixed string, @S@ for the samples folder; empty: anything) on STREAM (out or err).
run() {
  want_status=$1 stream=$2 text=$(printf '%s' "$3" | sed "s|@S@|$work/s|g")
  shift 3
  (cd "$work" && "$zkedit" "$@" >"$work/out" 2>"$work/err" </dev/null)
  status=$?
  if [ "$status" -ne "$want_status" ] || { [ -n "$text" ] && ! grep -qF -- "$text" "$work/$stream"; }; then
    echo "FAIL: zkedit $*: status $status (expected $want_status), $stream should hold: $text"
    echo "--- stdout:"; cat "$work/out"; echo "--- stderr:"; cat "$work/err"
    failures=$((failures + 1))
  fi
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
run 0 out "zkedit list [--json] [PLACE]" --help
run 2 err "zkedit list: unknown option '--csv'; see zkedit list --help" list --csv s
run 2 err "zkedit list: an empty argument" list ''
run 2 err "more than one PLACE" list s s
run 2 err "is neither a folder nor a slot file" list notes.txt
run 2 err "is not a folder" list nowhere
# ./list is a folder called list, not the verb.
mkdir "$work/list"
run 2 err "more than one folder given: './list' and 's'" ./list s

# The editor: a slot file opens its folder (the desktop entry's Exec=zkedit %f); an
# empty folder name is a usage error.
printf 'click left 200 120\nkey ESC\nkey ESC\nkey ESC\nkey y\nmove 600 20\nkey RETURN\nkey y\n' >"$work/script"
run 0 "" "" --script "$work/script" "$work/s/save2.zkn"
[ -f "$work/s/SAVE1.old" ] || { echo "FAIL: the editor on a slot file did not save in its folder"; failures=$((failures + 1)); }
run 2 err "an empty name is no folder" --script "$work/script" ''

[ "$failures" -eq 0 ] && echo "all cases passed"
[ "$failures" -eq 0 ]
