#!/usr/bin/env bash
# The editor in the window host under a virtual X server (Xvfb), driven as a user drives
# it, with xdotool: each case starts zkedit on fresh sample slots, acts, and checks what
# the editor wrote, printed and ended with. Each case has a folder of its own and X
# servers of its own, so that cases run side by side (ctest runs each as a test).
#   window_host_test.sh ZKEDIT MAKE_SAMPLES OUT_DIR [CASE...]
set -uo pipefail
zkedit=$(realpath "$1")
make_samples=$(realpath "$2")
root=$3/e2e-work/window_host
shift 3
for tool in Xvfb xdotool; do
    if ! command -v $tool >/dev/null 2>&1; then
        echo "skipped: $tool is not installed (Debian packages xvfb, xdotool)"
        exit 77
    fi
done
export SDL_AUDIODRIVER=dummy

xvfb_pid=""
app_pid=""
cleanup() {
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT

# start_x WIDTHxHEIGHT [DEPTH]: a fresh X server as DISPLAY.
. "$(dirname "$0")/../support/xvfb.sh"

# start_app CASE [OPTIONS...]: zkedit on fresh samples in $out/CASE/slots (or on the
# place $place names in $out/CASE, when set); sets $window.
start_app() {
    dir=$out/$1
    shift
    mkdir -p "$dir/slots"
    "$make_samples" "$dir/slots" >/dev/null
    (cd "$dir" && exec "$zkedit" "$@" "${place:-slots}" >stdout 2>stderr) &
    app_pid=$!
    window=$(timeout 10 xdotool search --sync --onlyvisible --name '^zkedit' | head -1)
    if [[ -z $window ]]; then
        echo "broke: no window appeared"
        cat "$dir/stderr"
        failures=$((failures + 1))
        return 1
    fi
    xdotool windowfocus --sync "$window"
    sleep 0.3   # the slot menu's first frame
}

# end_app: the user leaves (RETURN off the items, y); sets $status.
end_app() {
    end_app_keys
    wait_app
}
end_app_keys() {
    xdotool mousemove --window "$window" 630 5 sleep 0.1 key Return sleep 0.2 key y
}

# wait_app: waits for the editor to end (10 s at most); sets $status.
wait_app() {
    for _ in $(seq 100); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$app_pid" 2>/dev/null; then
        kill "$app_pid"
        echo "broke: the editor did not end"
    fi
    wait "$app_pid"
    status=$?
    app_pid=""
}

failures=0
check() {   # DESCRIPTION COMMAND...: a failed command is a failure of the case
    local what=$1
    shift
    if ! "$@"; then
        echo "wrong: $what"
        failures=$((failures + 1))
    fi
}
ended_well() {   # the editor ended with 0 and nothing on stderr
    check "exit status $status, expected 0" test "$status" -eq 0
    check "stderr is not empty: $(head -c 400 "$dir/stderr")" test ! -s "$dir/stderr"
}

# shot_taken: the editor ended with 0, and wrote nothing on stderr but where its shot went.
shot_taken() {
    check "exit status $status, expected 0" test "$status" -eq 0
    check "stderr: $(head -c 400 "$dir/stderr")" test -z "$(grep -v 'screenshot written to' "$dir/stderr")"
}

# shows_shot WHAT: the window shows the newest F12 shot in $dir/shots, placed and scaled.
shows_shot() {
    local shot report
    shot=$(ls -v "$dir"/shots/*.png | tail -1)
    report=$("$ZK_WINDOW_PIXELS" "$window" "$shot" 2>&1)
    check "$1: the window does not show $shot: $report" test $? -eq 0
}

# A move onto SAVE1.ZKN and a click sent together open the slot (and not the question
# about leaving that the old place of the pointer would give): ESC past the form and
# both switches, y to the save question writes the backup.
case_click_with_move() {
    start_x 1280x1024
    start_app click_with_move --scale 1 || return
    xdotool mousemove --window "$window" 600 20 sleep 0.3
    xdotool mousemove --window "$window" 240 125 click 1
    sleep 0.3
    xdotool key --delay 80 Escape Escape Escape y
    sleep 0.3
    check "the click did not open SAVE1.ZKN (no SAVE1.old)" test -f "$dir/slots/SAVE1.old"
    end_app
    ended_well
}

# A window of any size: the editor asks for at least 640x400, and when it gets less (no
# window manager keeps to the request here) every change on screen still shows without
# an X error; then the user leaves as usual.
case_narrow_window() {
    start_x 1280x1024
    start_app narrow_window --scale 1 || return
    check "no minimum size of 640x400 asked for" \
        grep -q "minimum size: 640 by 400" <(xprop -id "$window" WM_NORMAL_HINTS)
    local size
    for size in "20 400" "8 792" "640 10" "1 1"; do
        xdotool windowsize "$window" $size sleep 0.2
        # Changes on screen: a hovered item, a key's frame.
        xdotool mousemove --window "$window" 4 4 sleep 0.1 mousemove --window "$window" 240 109 sleep 0.1 key Down
        sleep 0.2
    done
    xdotool windowsize "$window" 640 400 sleep 0.2
    end_app
    ended_well
}

# A disk image as the place: the title names the image and the folder of the slots in
# it (a FAT12 floppy made by mkfs.fat, the samples put into \ZK by mcopy).
case_image_title() {
    start_x 1280x1024
    dir=$out/image_title
    mkdir -p "$dir/slots"
    "$make_samples" "$dir/slots" >/dev/null
    truncate -s 1261568 "$dir/game.img"
    mkfs.fat -F 12 -S 1024 -s 1 -r 192 "$dir/game.img" >/dev/null
    MTOOLS_SKIP_CHECK=1 mmd -i "$dir/game.img" ::/ZK
    MTOOLS_SKIP_CHECK=1 mcopy -i "$dir/game.img" "$dir"/slots/SAVE* ::/ZK/
    place=game.img start_app image_title --scale 1 || return
    local title
    title=$(xdotool getwindowname "$window")
    check "title '$title'" test "$title" = "zkedit — $(cd "$dir" && pwd)/game.img::\\ZK"
    end_app
    ended_well
}

# A program that has the image open for writing (a shell's `exec 3<>`, as an emulator
# holds its disk, then sleep): the title says the image is in use and saves into it are
# refused; a save then writes nothing, fails as a failed write does, and the title says
# why. Once the holder is gone, the next save writes and the title says so, without the
# word about the image.
case_in_use_title() {
    start_x 1280x1024
    dir=$out/in_use_title
    mkdir -p "$dir/slots"
    "$make_samples" "$dir/slots" >/dev/null
    truncate -s 1261568 "$dir/game.img"
    mkfs.fat -F 12 -S 1024 -s 1 -r 192 "$dir/game.img" >/dev/null
    MTOOLS_SKIP_CHECK=1 mcopy -i "$dir/game.img" "$dir"/slots/SAVE* ::/
    cp "$dir/game.img" "$dir/before.img"
    bash -c 'exec 3<>"$1"; exec sleep 600' holder "$dir/game.img" &
    local holder=$! image title
    sleep 0.3
    image=$(cd "$dir" && pwd)/game.img
    XDG_STATE_HOME=$(realpath -m "$dir/state") place=game.img start_app in_use_title --scale 1 || { kill $holder; return; }
    title=$(xdotool getwindowname "$window")
    check "title '$title'" \
        test "$title" = "zkedit — $image::\\ — game.img is in use by sleep (pid $holder): saves into it are refused"
    xdotool key --delay 100 Down Down Return sleep 0.3 key --delay 80 Escape Escape Escape y sleep 0.5
    title=$(xdotool getwindowname "$window")
    check "title after the save '$title'" \
        test "$title" = "zkedit — $image::\\ — save of SAVE1.ZKN failed: SAVE1.old could not be written; nothing was changed — SAVE1.old not written: game.img is in use by sleep (pid $holder)"
    check "the image was written into" cmp -s "$dir/game.img" "$dir/before.img"
    xdotool key Escape sleep 0.3   # the message
    # Closed there, the image takes the next save; the title says so, the word about it gone.
    kill $holder
    wait $holder 2>/dev/null
    xdotool mousemove --window "$window" 600 20 sleep 0.3
    xdotool key --delay 100 Down Down Return sleep 0.3 key --delay 80 Escape Escape Escape y sleep 0.5
    title=$(xdotool getwindowname "$window")
    check "title after a save into the free image '$title'" test "$title" = "zkedit — $image::\\ — saved SAVE1.ZKN (backup SAVE1.old)"
    check "the backup in the image is not the slot as loaded" \
        cmp -s <(MTOOLS_SKIP_CHECK=1 mtype -i "$dir/game.img" ::/SAVE1.OLD) "$dir/slots/SAVE1.ZKN"
    check "fsck.fat finds damage: $(fsck.fat -n "$dir/game.img" 2>&1 | tail -3)" fsck.fat -n "$dir/game.img" >/dev/null
    end_app
    check "exit status $status, expected 0" test "$status" -eq 0
    check "stderr is not the two lines of the image in use: $(cat "$dir/stderr")" \
        test "$(grep -c "^zkedit: .*'$image' is open for writing in sleep (pid $holder); " "$dir/stderr")" -eq 2 \
        -a "$(wc -l <"$dir/stderr")" -eq 2
}

# Another program saves the slot the editor has loaded (here cat, between the load and
# the save): the editor's save goes on, and stderr and the title name the version that
# keeps what that program saved, which zkedit history then lists.
case_changed_slot() {
    start_x 1280x1024
    XDG_STATE_HOME=$(realpath -m "$out/changed_slot/state") start_app changed_slot --scale 1 || return
    xdotool key --delay 100 Down Down Return sleep 0.3
    cat "$dir/slots/SAVE2.ZKN" >"$dir/slots/SAVE1.ZKN"
    xdotool key --delay 80 Escape Escape Escape y sleep 0.5
    local stamp title slots
    slots=$(cd "$dir/slots" && pwd)
    stamp=$(sed -n 's/^zkedit: SAVE1.ZKN was changed by another program since it was read; what that program saved is kept in the history as \([0-9.-]*\)$/\1/p' "$dir/stderr")
    title=$(xdotool getwindowname "$window")
    end_app
    check "exit status $status, expected 0" test "$status" -eq 0
    check "stderr does not name the version: $(cat "$dir/stderr")" test -n "$stamp" -a "$(wc -l <"$dir/stderr")" -eq 1
    check "title '$title'" test "$title" = \
        "zkedit — $slots — saved SAVE1.ZKN (backup SAVE1.old) — SAVE1.ZKN was changed by another program: its save is kept as version $stamp"
    check "the slot file is not what the editor loaded (and its backup holds)" \
        cmp -s "$dir/slots/SAVE1.ZKN" "$dir/slots/SAVE1.old"
    local listed
    listed=$(XDG_STATE_HOME=$(realpath "$dir/state") "$zkedit" history "$dir/slots" 1)
    check "zkedit history does not list $stamp: $listed" grep -q "^SAVE1.ZKN  $stamp  " <<<"$listed"
    check "version $stamp does not hold the other program's save" \
        cmp -s "$(find "$dir/state" -name "SAVE1-$stamp.ZKN")" "$dir/slots/SAVE2.ZKN"
}

geometry() {   # the window's size as WIDTHxHEIGHT
    xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p'
}

# The default scale is the largest whose window fits the screen; a --scale too large
# still opens, with one line on stderr.
case_window_size() {
    start_x 1366x768
    start_app window_size || return
    check "default window on 1366x768 is $(geometry), expected 640x400" test "$(geometry)" = 640x400
    end_app
    ended_well
    start_x 1280x1024
    start_app window_size_3 --scale 3 || return
    check "--scale 3 window is $(geometry), expected 1920x1200" test "$(geometry)" = 1920x1200
    end_app
    check "exit status $status, expected 0" test "$status" -eq 0
    check "stderr is not one line about --scale 3: $(cat "$dir/stderr")" \
        test "$(wc -l <"$dir/stderr")" -eq 1 -a -n "$(grep -e '--scale 3' "$dir/stderr")"
}

# F11 and Alt+Return put the window in full screen and back (under a window manager,
# which does what the window asks); in full screen the window shows the picture scaled.
case_fullscreen() {
    if ! command -v openbox >/dev/null 2>&1; then
        echo "skipped: fullscreen (openbox is not installed)"
        return
    fi
    start_x 1280x1024
    openbox >/dev/null 2>&1 &
    local wm=$!
    sleep 0.5
    mkdir -p "$out/fullscreen/shots"
    start_app fullscreen --scale 1 --shot-dir shots || { kill $wm; return; }
    xdotool key F11 sleep 0.5
    check "after F11 the window is $(geometry), expected 1280x1024" test "$(geometry)" = 1280x1024
    [[ -n ${ZK_WINDOW_PIXELS:-} ]] && { xdotool key F12 sleep 0.3; shows_shot "full screen"; }
    xdotool key F11 sleep 0.5
    check "after a second F11 the window is $(geometry), expected 640x400" test "$(geometry)" = 640x400
    xdotool key alt+Return sleep 0.5
    check "after Alt+Return the window is $(geometry), expected 1280x1024" test "$(geometry)" = 1280x1024
    end_app
    shot_taken
    kill $wm
    wait $wm 2>/dev/null
}

is_png() { test "$(head -c 8 "$1" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a; }

# F12 writes into the pictures folder, never over what is there (a file, a link that
# points nowhere), and says where; with --shot-dir into that folder.
case_shots() {
    start_x 1280x1024
    local home=$out/shots/home
    mkdir -p "$home/Pictures"
    echo mine >"$home/Pictures/zkedit-shot-1.png"
    ln -s "$home/nowhere" "$home/Pictures/zkedit-shot-2.png"
    HOME=$home XDG_CONFIG_HOME=$home/.config start_app shots --scale 1 || return
    xdotool key F12 sleep 0.3 key F12 sleep 0.3
    end_app
    check "exit status $status, expected 0" test "$status" -eq 0
    check "shot 3 is not a PNG" is_png "$home/Pictures/zkedit-shot-3.png"
    check "shot 4 is not a PNG" is_png "$home/Pictures/zkedit-shot-4.png"
    check "an existing file was replaced" test "$(cat "$home/Pictures/zkedit-shot-1.png")" = mine
    check "a link was written through" test ! -e "$home/nowhere"
    check "a shot went into the slot folder" test -z "$(ls "$dir/slots" | grep shot)"
    check "stderr does not say where the shots went: $(cat "$dir/stderr")" \
        grep -q "written to $home/Pictures/zkedit-shot-4.png" "$dir/stderr"
    mkdir -p "$out/shots/elsewhere"
    HOME=$home start_app shots_dir --scale 1 --shot-dir "$out/shots/elsewhere" || return
    xdotool key F12 sleep 0.3
    end_app
    check "no shot in --shot-dir" is_png "$out/shots/elsewhere/zkedit-shot-1.png"
    check "--shot-dir: a shot went into the pictures folder" test ! -e "$home/Pictures/zkedit-shot-5.png"
}

# The console mirrored to stdout as a plain text log: no escape sequence, CR or bell
# (a refused key rings it), while the window shows them.
case_console_log() {
    start_x 1280x1024
    start_app console_log --scale 1 || return
    xdotool key x sleep 0.2
    end_app
    ended_well
    check "stdout holds control bytes: $(od -c "$dir/stdout" | head -3)" \
        test -z "$(tr -d '\n[:print:]' <"$dir/stdout")"
}

# The grid menu's cursor keys place the pointer; the host pointer goes there too, so a
# nudge of the mouse and a click act on the item the keys chose (SAVE0.ZKN: ESC past the
# form and both switches, y to the save question writes its backup).
case_keys_place_pointer() {
    start_x 1280x1024
    start_app keys_place_pointer --scale 2 || return
    xdotool mousemove --window "$window" 1200 40 sleep 0.3 key Down sleep 0.3
    xdotool mousemove_relative 1 1 sleep 0.2 click 1 sleep 0.3
    xdotool key --delay 80 Escape Escape Escape y
    sleep 0.3
    check "the click after Down and a nudge did not open SAVE0.ZKN (no SAVE0.old)" test -f "$dir/slots/SAVE0.old"
    end_app
    ended_well
}

# The title as UTF-8 in the properties window managers read (a folder with a Japanese
# name), and an icon of the program's own.
case_title_icon() {
    start_x 1280x1024
    mkdir -p "$out/title_icon"
    start_app "title_icon/セーブ" --scale 1 || return
    local want="zkedit — $(cd "$dir/slots" && pwd)"
    check "_NET_WM_NAME is not the UTF-8 title: $(xprop -id "$window" _NET_WM_NAME)" \
        test "$(xprop -id "$window" _NET_WM_NAME)" = "_NET_WM_NAME(UTF8_STRING) = \"$want\""
    check "WM_NAME is not the UTF-8 title: $(xprop -id "$window" WM_NAME)" \
        test "$(xprop -id "$window" WM_NAME)" = "WM_NAME(UTF8_STRING) = \"$want\""
    check "no window icon of 64x64: $(xprop -id "$window" _NET_WM_ICON | head -c 80)" \
        grep -q "Icon (64 x 64)" <(xprop -id "$window" _NET_WM_ICON)
    end_app
    ended_well
}

# title_becomes WANT: the window's UTF-8 title is WANT within a few seconds; else a failure.
# title_begins PREFIX: as title_becomes, for the beginning of the title.
title_begins() {
    local got
    for _ in $(seq 50); do
        got=$(xprop -id "$window" _NET_WM_NAME)
        [[ $got == "_NET_WM_NAME(UTF8_STRING) = \"$1"* ]] && return 0
        sleep 0.1
    done
    echo "wrong: the title is $got, expected to begin \"$1\""
    failures=$((failures + 1))
}

title_becomes() {
    local got
    for _ in $(seq 50); do
        got=$(xprop -id "$window" _NET_WM_NAME)
        [[ $got == "_NET_WM_NAME(UTF8_STRING) = \"$1\"" ]] && return 0
        sleep 0.1
    done
    echo "wrong: the title is $got, expected \"$1\""
    failures=$((failures + 1))
}

# Places dropped on the window (XDND, as a file manager drops them) start the editor
# again on them. Started on a folder with no slot files, the title says so and how to
# open another. A folder dropped opens at once; an image dropped while a slot is open
# waits (the title says so) until the slot is saved, and the save is written; a slot
# file stands for its folder; a file that is no place is named in the title and the
# editor goes on where it was; a drop held over an edit answered no opens when the user
# leaves the editor, which then goes on there instead of ending. Of two paths dropped
# together, the first is taken.
case_drop() {
    start_x 1280x1024
    dir=$out/drop
    mkdir -p "$dir/empty" "$dir/slots"
    "$make_samples" "$dir/slots" >/dev/null
    truncate -s 1261568 "$dir/game.img"
    mkfs.fat -F 12 -S 1024 -s 1 -r 192 "$dir/game.img" >/dev/null
    MTOOLS_SKIP_CHECK=1 mcopy -i "$dir/game.img" "$dir"/slots/SAVE2.ZKN ::/
    printf 'notes' >"$dir/notes.txt"
    place=empty start_app drop --scale 1 || return
    local root base
    root=$(cd "$dir" && pwd)
    base="zkedit — $root/slots"
    title_becomes "zkedit — $root/empty — no slot files (SAVE0.ZKN ... SAVE9.ZKN) here; drop a folder, a disk image or a slot file on the window to open it"
    check "the folder was not taken" "$ZK_XDND_DROP" "$window" "$root/slots" "$root/empty"
    title_becomes "$base"
    # A slot open: the image waits for its save.
    xdotool mousemove --window "$window" 240 125 sleep 0.2 click 1
    title_becomes "$base — opened SAVE1.ZKN"
    check "the image was not taken" "$ZK_XDND_DROP" "$window" "$root/game.img"
    title_becomes "$base — opened SAVE1.ZKN — dropped $root/game.img: it opens once this slot is saved, or when you leave the editor (RETURN off the slots, then y)"
    xdotool key --delay 80 Escape Escape Escape y
    title_becomes "zkedit — $root/game.img::\\\\"
    check "the save before the drop was not written" test -f "$dir/slots/SAVE1.old"
    check "the window went with the drop" kill -0 "$app_pid"
    # A slot file: its folder. A file that is no place: the editor goes on where it was.
    check "the slot file was not taken" "$ZK_XDND_DROP" "$window" "$root/slots/SAVE3.ZKN"
    title_becomes "$base"
    check "the text file was not taken" "$ZK_XDND_DROP" "$window" "$root/notes.txt"
    title_begins "$base — $root/notes.txt cannot be opened: '$root/notes.txt' is neither a folder nor a slot file"
    # An edit answered no: the drop waits until the user leaves, and the editor goes on there.
    xdotool mousemove --window "$window" 240 109 sleep 0.2 click 1
    title_becomes "$base — opened SAVE0.ZKN"
    check "the image was not taken" "$ZK_XDND_DROP" "$window" "$root/game.img"
    xdotool key --delay 80 Escape Escape Escape n
    sleep 0.3
    check "the answer no wrote a backup" test ! -f "$dir/slots/SAVE0.old"
    end_app_keys
    title_becomes "zkedit — $root/game.img::\\\\"
    check "the editor ended on leaving with a drop waiting" kill -0 "$app_pid"
    end_app
    check "exit status $status, expected 0" test "$status" -eq 0
    # Each drop said on stderr (the reason of the failed one cut after its beginning).
    local said
    said=$(sed "s/^\(zkedit: .*notes.txt.* is neither a folder nor a slot file\).*/\1/" "$dir/stderr")
    check "stderr: $(cat "$dir/stderr")" test "$said" = "zkedit: opening $root/slots, dropped on the window
zkedit: opening $root/game.img, dropped on the window
zkedit: opening $root/slots/SAVE3.ZKN, dropped on the window
zkedit: $root/notes.txt, dropped on the window, cannot be opened: '$root/notes.txt' is neither a folder nor a slot file
zkedit: opening $root/game.img, dropped on the window"
}

# The title says what the program did to the files: the slot opened, the save with its
# backup, and a save that failed (SAVE2.old is a folder, so no backup can be made) with
# what it left; the program's own message box of that failure is closed with RETURN.
case_title_reports() {
    start_x 1280x1024
    start_app title_reports --scale 1 || return
    local base="zkedit — $(cd "$dir/slots" && pwd)"
    mkdir "$dir/slots/SAVE2.old"
    check "title before anything: $(xdotool getwindowname "$window")" test "$(xdotool getwindowname "$window")" = "$base"
    xdotool mousemove --window "$window" 240 125 sleep 0.2 click 1
    title_becomes "$base — opened SAVE1.ZKN"
    xdotool key --delay 80 Escape Escape Escape y
    title_becomes "$base — saved SAVE1.ZKN (backup SAVE1.old)"
    check "no SAVE1.old after the save" test -f "$dir/slots/SAVE1.old"
    xdotool mousemove --window "$window" 240 141 sleep 0.2 click 1
    title_becomes "$base — opened SAVE2.ZKN"
    xdotool key --delay 80 Escape Escape Escape y
    title_becomes "$base — save of SAVE2.ZKN failed: SAVE2.old cannot be created here; nothing was written"
    xdotool key Return sleep 0.3
    end_app
    ended_well
}

# A normal end (the question to leave answered yes) always gives the program's status,
# over and over. The fault this guards against (an X error on the way out, status 1) came
# in about one run of fifty, so a single pass may miss it; ZK_WINDOW_ENDS=200 runs more.
case_normal_ends() {
    start_x 1280x1024
    local i bad=0
    for i in $(seq "${ZK_WINDOW_ENDS:-20}"); do
        start_app "normal_ends/$i" --scale 1 || return
        end_app
        if [[ $status -ne 0 || -s $dir/stderr ]]; then
            bad=$((bad + 1))
            echo "run $i: status $status: $(head -c 300 "$dir/stderr")"
        fi
    done
    check "$bad normal ends did not end with status 0 and nothing on stderr" test $bad -eq 0
}

# The bell opens the audio device only while the beep plays: after it the editor runs on
# its one thread again, so that its idle costs nothing (SDL's audio thread would wake at
# every buffer). The bell rings for a letter typed into a number field of the form.
case_beep_ends() {
    start_x 1280x1024
    start_app beep_ends --scale 1 || return
    xdotool key --delay 100 Down Down Return sleep 0.3 key x sleep 1
    check "threads after the beep: $(ls /proc/$app_pid/task | wc -l), expected 1" \
        test "$(ls /proc/$app_pid/task | wc -l)" -eq 1
    xdotool key --delay 80 Escape Escape Escape n
    end_app
    ended_well
}

# What the window shows, read back from the X server, is the F12 screenshot scaled as
# the window's size places it: at scale 1 and 2, after keys, after resizes (the picture
# centred in black, a window smaller than the picture cut). Drawn with Xlib, the window
# has no image in shared memory; on a 16-bit display the picture still shows, in that
# display's colours.
case_pixels() {
    if [[ -z ${ZK_WINDOW_PIXELS:-} ]]; then
        echo "skipped: pixels (ZK_WINDOW_PIXELS does not name zk_window_pixels)"
        return
    fi
    start_x 1920x1200
    local scale
    for scale in 1 2; do
        mkdir -p "$out/pixels_$scale/shots"
        start_app "pixels_$scale" --scale "$scale" --shot-dir shots || return
        xdotool key --delay 100 Down Right sleep 0.3 key F12 sleep 0.3
        shows_shot "--scale $scale"
        check "--scale $scale: an image in shared memory" test -z "$(grep SYSV "/proc/$app_pid/maps")"
        end_app
        shot_taken
    done
    mkdir -p "$out/pixels_resized/shots"
    start_app pixels_resized --scale 1 --shot-dir shots || return
    xdotool key --delay 100 Down Down sleep 0.3
    xdotool windowmove "$window" 0 0   # read back whole: all of it on the screen
    local size
    for size in "1500 950" "700 450" "500 300" "640 400"; do
        xdotool windowsize "$window" $size sleep 0.4 key F12 sleep 0.3
        shows_shot "resized to ${size/ /x}"
    done
    end_app
    shot_taken
    start_x 1280x1024 16
    mkdir -p "$out/pixels_16/shots"
    start_app pixels_16 --scale 1 --shot-dir shots || return
    xdotool key --delay 100 Down Right sleep 0.3 key F12 sleep 0.3
    shows_shot "16-bit display"
    end_app
    shot_taken
}

# png_size FILE: WIDTHxHEIGHT from the PNG's header.
png_size() { echo "$((16#$(od -An -tx1 -j16 -N4 "$1" | tr -d ' \n')))x$((16#$(od -An -tx1 -j20 -N4 "$1" | tr -d ' \n')))"; }

# shows_fitted WHAT X Y W H: the window shows the newest F12 shot filled into that
# rectangle through the sharp filter (read back from the X server).
shows_fitted() {
    local what=$1 shot report
    shift
    shot=$(ls -v "$dir"/shots/*.png | tail -1)
    check "$what: the shot $(png_size "$shot") is not the 640x400 picture" test "$(png_size "$shot")" = 640x400
    report=$("$ZK_WINDOW_PIXELS" "$window" "$shot" "$@" 2>&1)
    check "$what: the window does not show $shot at $*: $report" test $? -eq 0
}

# --fit fills a 1366x768 window with the 640x400 picture (1229x768, not 640x400 in the
# middle), --aspect 4:3 shows it 1024x768 there; by whole factors 4:3 is a 640x480
# window; full screen (under a window manager) fills as --fit does. The F12 shot stays
# the 640x400 picture.
case_fit() {
    if [[ -z ${ZK_WINDOW_PIXELS:-} ]]; then
        echo "skipped: fit (ZK_WINDOW_PIXELS does not name zk_window_pixels)"
        return
    fi
    start_x 1366x768
    local name args rect
    for name in fit fit_4_3; do
        args=(--fit)
        rect=(68 0 1229 768)
        [[ $name == fit_4_3 ]] && args+=(--aspect 4:3) && rect=(171 0 1024 768)
        mkdir -p "$out/$name/shots"
        start_app "$name" "${args[@]}" --shot-dir shots || return
        xdotool windowmove "$window" 0 0 windowsize "$window" 1366 768 sleep 0.4
        xdotool key --delay 100 Down Right sleep 0.3 key F12 sleep 0.3
        shows_fitted "$name" "${rect[@]}"
        end_app
        shot_taken
    done
    mkdir -p "$out/whole_4_3/shots"
    start_app whole_4_3 --aspect 4:3 --shot-dir shots || return
    check "--aspect 4:3 window on 1366x768 is $(geometry), expected 640x480" test "$(geometry)" = 640x480
    xdotool windowmove "$window" 0 0 sleep 0.2 key --delay 100 Down sleep 0.3 key F12 sleep 0.3
    shows_fitted "--aspect 4:3" 0 0 640 480
    end_app
    shot_taken
    if command -v openbox >/dev/null 2>&1; then
        openbox >/dev/null 2>&1 &
        local wm=$!
        sleep 0.5
        mkdir -p "$out/fit_full/shots"
        start_app fit_full --fullscreen --shot-dir shots || { kill $wm; return; }
        sleep 0.3
        check "full screen window is $(geometry), expected 1366x768" test "$(geometry)" = 1366x768
        xdotool key --delay 100 Down sleep 0.3 key F12 sleep 0.3
        shows_fitted "full screen" 68 0 1229 768
        end_app
        shot_taken
        kill $wm
        wait $wm 2>/dev/null
    fi
}

cases=("$@")
[[ ${#cases[@]} -gt 0 ]] || cases=(click_with_move narrow_window image_title window_size fullscreen shots console_log
    keys_place_pointer title_icon in_use_title changed_slot title_reports beep_ends normal_ends pixels fit)
for c in "${cases[@]}"; do
    before=$failures
    out=$root/$c
    rm -rf "$out" && mkdir -p "$out"
    if ! declare -F "case_$c" >/dev/null; then
        echo "no case '$c'"
        failures=$((failures + 1))
    else
        "case_$c"
    fi
    [[ $failures -eq $before ]] && echo "ok: $c" || echo "FAILED: $c"
done
exit $((failures > 0))
