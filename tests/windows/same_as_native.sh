#!/bin/sh
# zkedit.exe under wine beside the native zkedit: each case runs both on the same inputs,
# each in a folder of its own with the same relative names (made-up sample slots in s/,
# a FAT12 floppy image made by mkfs.fat holding them, a JSON file, a script), and the two
# must end with the same status, print the same bytes on stdout and stderr and leave the
# same files (the image's read back with mtools and checked by fsck.fat). What differs is
# written alike before the outputs are compared: the stamps of the history's versions
# (STAMP, TIME), each side's folder as the system names it (WORK: /tmp/... on Linux,
# Z:\tmp\... under wine), the history's files (HISTORY/...) and a backslash in a message,
# which Linux writes \\ and Windows, where it separates a path's names, as itself.
#
#   same_as_native.sh ZKEDIT ZKEDIT_EXE ZK_MAKE_SAMPLES WINE_RUN WORK_DIR ZK_HOLD_OPEN_EXE
set -u
native=$(realpath "$1")
windows=$(realpath "$2")
make_samples=$(realpath "$3")
wine_run=$(realpath "$4")
work=$(realpath "$5")/same-as-native
hold_open=$(realpath "$6")
failures=0


long=$(printf 'folder-%.0s' $(seq 1 20))/$(printf 'deeper-%.0s' $(seq 1 20))
rm -rf "$work"
for side in native windows; do
  dir="$work/$side"
  mkdir -p "$dir"
  "$make_samples" "$dir/s" >/dev/null || exit 1
  head -c 100 "$dir/s/SAVE1.ZKN" >"$dir/s/SAVE5.ZKN"   # too short to be a save
  mv "$dir/s/SAVE2.ZKN" "$dir/s/save2.zkn"             # names in any case
  mkdir "$dir/ゲーム"                                    # a folder of a non-ASCII name
  cp "$dir/s/SAVE1.ZKN" "$dir/ゲーム/SAVE1.ZKN"
  mkdir "$dir/空き"                                      # and an empty one, named in full
  mkdir -p "$dir/$long"                                  # and one past Windows' 260 characters
  cp "$dir/s/SAVE1.ZKN" "$dir/$long/SAVE1.ZKN"
  mkfs.fat -C -n ZKDISK "$dir/disk.img" 1440 >/dev/null || exit 1
  mcopy -i "$dir/disk.img" "$dir/s/SAVE1.ZKN" ::save1.zkn && mmd -i "$dir/disk.img" ::GAME &&
    mcopy -i "$dir/disk.img" "$dir/s/SAVE0.ZKN" ::GAME/SAVE0.ZKN || exit 1
  printf 'key 1\nshot shot.png\nend\n' >"$dir/script.txt"
done
native_dir=$work/native
windows_dir=$(printf 'Z:%s' "$work/windows" | sed 's|/|\\\\|g')   # a pattern: each \ as \\
# ...and as a quoted text shows it, each \ written \\.
windows_quoted=$(printf 'Z:%s' "$work/windows" | sed 's|/|\\\\\\\\|g')

# same ARGS...: both programs with ARGS (a lone "<FILE" before them: standard input from
# FILE), compared.
same() {
  input=/dev/null
  case "$1" in "<"*) input=${1#<}; shift ;; esac
  for side in native windows; do
    program=$native
    [ $side = windows ] && program="$wine_run $windows"
    for try in 1 2; do
      (cd "$work/$side" && XDG_STATE_HOME="$work/$side-state" $program "$@" <"$input" >"$work/$side.out" 2>"$work/$side.err")
      status=$?
      # zkedit never ends with 1 without a line saying why: status 1 and nothing at all
      # is wine that could not start it (seen once on a loaded machine), tried again.
      [ $side = windows ] && [ $status -eq 1 ] && [ $try -eq 1 ] && [ ! -s "$work/$side.out" ] &&
        [ ! -s "$work/$side.err" ] && { echo "note: wine gave status 1 and nothing else: zkedit $* run again"; continue; }
      break
    done
    echo $status >"$work/$side.status"
    for stream in out err; do
      sed -i -e 's/[0-9]\{8\}-[0-9]\{6\}\.[0-9]\{6\}/STAMP/g; s/[0-9-]\{10\} [0-9:]\{8\} UTC/TIME/g' \
        -e "s|$native_dir|WORK|g; s|$windows_quoted|WORK|g; s|$windows_dir|WORK|g" \
        -e 's|WORK\\\\\\\\|WORK/|g; s|WORK\\\\|WORK/|g; s|WORK\\|WORK/|g' -e 's|"path": ".*[/\\]\(SAVE[0-9]-STAMP\.ZKN\)"|"path": "HISTORY/\1"|' \
        "$work/$side.$stream"
    done
    # A backslash in a message: Linux writes it \\, Windows as itself.
    if [ $side = native ]; then sed -i 's/\\\\/\\/g' "$work/native.err"; fi
  done
  for what in status out err; do
    if ! cmp -s "$work/native.$what" "$work/windows.$what"; then
      echo "FAIL: zkedit $*: the $what differs (native, then Windows):"
      diff "$work/native.$what" "$work/windows.$what" | head -20
      failures=$((failures + 1))
    fi
  done
}

# The files of both sides, and the images' contents.
same_files() {
  for side in native windows; do
    mdir -/ -b -i "$work/$side/disk.img" :: | sort >"$work/$side.image-files"
    rm -rf "$work/$side.image" && mkdir "$work/$side.image" &&
      mcopy -s -i "$work/$side/disk.img" '::*' "$work/$side.image/" || echo "FAIL: $side: the image cannot be read"
    fsck.fat -n "$work/$side/disk.img" >/dev/null || { echo "FAIL: $side: fsck.fat finds the image damaged"; failures=$((failures + 1)); }
  done
  if ! diff -r -x disk.img "$work/native" "$work/windows" >/dev/null || ! diff -r "$work/native.image" "$work/windows.image" >/dev/null ||
     ! cmp -s "$work/native.image-files" "$work/windows.image-files"; then
    echo "FAIL: $1: the files differ"
    diff -r -x disk.img "$work/native" "$work/windows" | head
    diff -r "$work/native.image" "$work/windows.image" | head
    failures=$((failures + 1))
  fi
}

# Reading: folders, a slot file, images and their folders, JSON.
same list s
same list --json s
same list s/save2.zkn
same list ゲーム
same list 空き
same dump s 1
same dump --json s 1
same get s 1 weapons.1.power
same get ゲーム 1 weapons.1.ammo
same list disk.img
same list disk.img::/GAME
same dump --json disk.img 1
same diff s 0 s 1
# Errors: a missing slot, a short one, a bad field, a missing place, a bad image.
same get s 7 weapons.1.power
same dump s 5
same set s 1 weapons.99.power=1
same list nowhere
same list script.txt
same set s 1 weapons.1.power=70000
same --version
same list --help
same set --help
same nonsense
# Writing: set, from-json, copy, restore, in folders, a non-ASCII folder and images.
same set s 1 weapons.1.power=5 items=all
same set --dry-run s 0 items=all
same set ゲーム 1 weapons.1.ammo=7
same set disk.img 1 weapons.1.ammo=513
same set disk.img::/GAME 0 weapons.1.power=9
(cd "$work/native" && "$native" dump --json s 3 >"$work/s3.json")
cp "$work/s3.json" "$work/native/s3.json" && cp "$work/s3.json" "$work/windows/s3.json"
same from-json s 0 s3.json
same "<$work/s3.json" from-json disk.img 1 -
same copy s 1 disk.img::/GAME 4
same history s 1
same history disk.img 1
same restore s 1
same history --json s 1
same set "$long" 1 weapons.1.ammo=8
same history "$long" 1
same_files "the verbs"
# A script: a key, a shot of the screen, and the end.
same --script script.txt s
same_files "a script"

# Windows alone: a second zkedit.exe on a place is refused while the first holds it (a
# headless run still reading its script from a pipe), naming the first's process. A set
# that comes first takes the lock from the first, which then ends: it is started again.
dir=$work/windows
rm -f "$dir/script-pipe" && mkfifo "$dir/script-pipe"
writer=""
holder=""
start_holder() {
  (exec 3>"$dir/script-pipe"; exec sleep 60) &
  writer=$!
  (cd "$dir" && exec $wine_run "$windows" --script - s <script-pipe >/dev/null 2>&1) &
  holder=$!
}
start_holder
status=0
for attempt in $(seq 1 150); do
  (cd "$dir" && $wine_run "$windows" set s 1 weapons.1.power=$((100 + attempt)) >"$work/lock.out" 2>"$work/lock.err")
  status=$?
  [ $status -ne 0 ] && break   # the first has the lock
  if ! kill -0 "$holder" 2>/dev/null; then
    kill "$writer" 2>/dev/null
    start_holder
  fi
  sleep 0.1
done
if [ $status -ne 1 ] || ! grep -q "zkedit set: 's' is in use by another zkedit (process [0-9][0-9]*)" "$work/lock.err"; then
  echo "FAIL: a locked place: status $status"; cat "$work/lock.err"
  failures=$((failures + 1))
fi
kill "$writer" 2>/dev/null
wait "$holder"

# Windows alone: a slot file, and a disk image, that another Windows program has open
# for writing (as an emulator has its image) are not written, and the message says why.
# With --force the image is written (in place); the slot file cannot be replaced while
# the other program holds it without letting it be deleted, and the save says it failed.
held() {
  file=$1 verb_place=$2 slot=$3 shown=$4 forced=$5
  (cd "$dir" && exec $wine_run "$hold_open" "$file" 30 >"$work/hold.out") &
  holder=$!
  for attempt in $(seq 1 100); do grep -q open "$work/hold.out" 2>/dev/null && break; sleep 0.1; done
  cp "$dir/$file" "$work/held.before"
  (cd "$dir" && $wine_run "$windows" set "$verb_place" "$slot" weapons.1.power=99 >"$work/held.out" 2>"$work/held.err")
  status=$?
  if [ $status -ne 1 ] || ! cmp -s "$dir/$file" "$work/held.before" ||
     ! grep -qF "$shown' is open for writing in another program; close it there first, or use --force" "$work/held.err"; then
    echo "FAIL: $file open for writing in another program: status $status"; cat "$work/held.err"
    failures=$((failures + 1))
  fi
  (cd "$dir" && $wine_run "$windows" set --force "$verb_place" "$slot" weapons.1.power=98 >"$work/held.out" 2>"$work/held.err")
  status=$?
  if { [ "$forced" = written ] && { [ $status -ne 0 ] || cmp -s "$dir/$file" "$work/held.before"; }; } ||
     { [ "$forced" = refused ] && { [ $status -ne 1 ] || ! cmp -s "$dir/$file" "$work/held.before" ||
                                    grep -q "read-only" "$work/held.err"; }; }; then
    echo "FAIL: $file open for writing in another program, --force: status $status"; cat "$work/held.err"
    failures=$((failures + 1))
  fi
  kill $holder 2>/dev/null
  wait $holder 2>/dev/null
}
# Paths as Windows writes them: the place's own and the image's whole path, '\' alone
# between the names.
held s/SAVE3.ZKN s 3 "zkedit set: 's\\SAVE3.ZKN" refused
held disk.img disk.img 1 "zkedit set: '$(printf 'Z:%s' "$dir/disk.img" | tr / '\\')" written

# Windows alone: a path the user gives, and one zkedit makes of the history's folder
# given as Windows names it, are shown as a Windows user reads paths: '\' alone between
# the names, never doubled, never beside a '/'.
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
missing=$(windows_path "$dir/nowhere")
(cd "$dir" && $wine_run "$windows" list "$missing" >/dev/null 2>"$work/paths.err")
if ! grep -qxF "zkedit list: '$missing' does not exist; see zkedit list --help" "$work/paths.err"; then
  echo "FAIL: a Windows path given: not shown as given"; cat "$work/paths.err"
  failures=$((failures + 1))
fi
state=$work/windows-own-state
(cd "$dir" && XDG_STATE_HOME=$(windows_path "$state") $wine_run "$windows" set s 0 weapons.1.power=7 >/dev/null 2>&1)
version=$(ls "$state"/zkedit/history/*/SAVE0-*.ZKN)
truncate -s 17M "$version"   # too large to be a slot file: its path is named
(cd "$dir" && XDG_STATE_HOME=$(windows_path "$state") $wine_run "$windows" restore s 0 >/dev/null 2>"$work/paths.err")
if ! grep -qF "zkedit restore: the version file $(windows_path "$version") is too large" "$work/paths.err"; then
  echo "FAIL: a version's path in the history: not shown as Windows writes it"; cat "$work/paths.err"
  failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) differ"
  exit 1
fi
echo "zkedit.exe under wine printed and wrote what zkedit did"
