#!/usr/bin/env bash
# zkedit.exe's own window (hosts/win32) under wine on a virtual X server (Xvfb), driven
# with xdotool as a user drives it, beside the Linux window of the native zkedit: each
# case starts on fresh sample slots, acts, and checks what the window showed (read back
# from the X server), what the editor wrote and how it ended. Each case has an X server
# of its own; the cases share a wine prefix of their own (a window needs the prefix's
# desktop on its display, which the console tests' runs would have made without one),
# one case at a time, its wine server ended after each.
#   window_test.sh ZKEDIT.EXE WINE_SH NATIVE_ZKEDIT MAKE_SAMPLES WINDOW_PIXELS XDND_DROP OUT_DIR CASE
set -uo pipefail
exe=$1 wine_sh=$2 native=$3 make_samples=$4 window_pixels=$5 xdnd_drop=$6
root=$7/window
case=$8
for tool in Xvfb xdotool; do
    if ! command -v $tool >/dev/null 2>&1; then
        echo "skipped: $tool is not installed (Debian packages xvfb, xdotool)"
        exit 77
    fi
done
export WINEPREFIX=$7/wine-window
export SDL_AUDIODRIVER=dummy
out=$root/$case
rm -rf "$out" && mkdir -p "$out"
# The prefix made (once, without a display) before anything waits for a window.
if ! ZK_WINE_DISPLAY='' "$wine_sh" "$exe" --version >/dev/null 2>"$root.prefix.log"; then
    echo "broke: zkedit.exe --version under wine"
    cat "$root.prefix.log"
    exit 1
fi

xvfb_pid=""
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT

# wine_x WIDTHxHEIGHT: a fresh X server as DISPLAY, the one zkedit.exe's window goes to.
. "$(dirname "$0")/../support/xvfb.sh"
wine_x() {
    start_x "$@"
    export ZK_WINE_DISPLAY=$DISPLAY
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

# start NAME PROGRAM [OPTIONS...] PLACE: a program in $out/NAME (its stdout and stderr
# there); sets $window (its window, moved to the screen's top left), $pid.
start() {
    local name=$1
    shift
    local dir=$out/$name
    mkdir -p "$dir"
    (cd "$out" && exec "$@" >"$dir/stdout" 2>"$dir/stderr") &
    pid=$!
    pids+=("$pid")
    window=""
    for _ in $(seq 200); do   # a window of the program's own, not one started before
        window=$(xdotool search --onlyvisible --name '^zkedit' | grep -vxF -f <(printf '%s\n' "${windows[@]:-none}") | head -1)
        [[ -n $window ]] && break
        sleep 0.1
    done
    if [[ -z $window ]]; then
        echo "broke: no window of $name appeared"
        cat "$dir/stderr"
        exit 1
    fi
    windows+=("$window")
    xdotool windowfocus --sync "$window"
    sleep 0.3   # the slot menu's first frame
}
windows=()
exe_run() { start "$1" "$wine_sh" "$exe" "${@:2}"; }
native_run() { start "$1" "$native" "${@:2}"; }

# ended PID NAME [SAID]: the program ends within 10 s with status 0 and nothing on stderr
# but where its shots went (or, given, lines that match the patterns SAID, one each).
ended() {
    local status
    for _ in $(seq 100); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$1" 2>/dev/null; then
        echo "wrong: $2 did not end"
        failures=$((failures + 1))
        return
    fi
    wait "$1"
    status=$?
    check "$2: exit status $status, expected 0" test "$status" -eq 0
    local said
    said=$(grep -v 'screenshot written to' "$out/$2/stderr")
    if [[ -n ${3:-} ]]; then
        check "$2: stderr: $said" test "$(grep -cxf <(printf '%s\n' "$3") <<<"$said")" -eq "$(wc -l <<<"$3")"
        check "$2: stderr: $said" test "$(wc -l <<<"$said")" -eq "$(wc -l <<<"$3")"
    else
        check "$2: stderr: $said" test -z "$said"
    fi
}

# leave WINDOW: the user leaves (RETURN off the items, y).
leave() {
    xdotool windowfocus --sync "$1" mousemove --window "$1" 630 5 sleep 0.2 key Return sleep 0.3 key y
}

# stop PID: the Linux window, which has done its part, ended (the keyboard it would be
# left with comes back to it from zkedit.exe's window only through a window manager).
stop() {
    kill "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}

# same_keys WINDOW X Y KEY...: the pointer to X Y in the window, then the keys.
same_keys() {
    xdotool windowfocus --sync "$1" mousemove --window "$1" "$2" "$3" sleep 0.3 key --delay 100 "${@:4}" sleep 0.4
}

# The same keys and pointer in zkedit.exe's window and in the Linux window, side by side
# (the Linux window's first: wine takes the keyboard back only from a window manager, so
# zkedit.exe's window has it from its start until it is left; the Linux one is stopped):
# the two show the same pixels, at scale 1 and 2 and filled past whole factors (--fit,
# the sharp filter); and F12 writes the same shot as the Linux window's.
case_pixels() {
    wine_x 2600x1000
    mkdir -p "$out/samples" "$out/linux_samples"
    "$make_samples" "$out/samples" >/dev/null
    "$make_samples" "$out/linux_samples" >/dev/null
    local scale linux exe_window
    for scale in 1 2; do
        mkdir -p "$out/shots_$scale"
        native_run "linux_$scale" --scale $scale --shot-dir "shots_$scale" linux_samples
        linux=$window
        xdotool windowmove "$linux" 0 0 sleep 0.2
        same_keys "$linux" $((300 * scale)) $((200 * scale)) Down Right F12
        exe_run "exe_$scale" --scale $scale --shot-dir "shots_$scale" samples
        exe_window=$window
        xdotool windowmove "$exe_window" 1300 0 sleep 0.3
        same_keys "$exe_window" $((300 * scale)) $((200 * scale)) Down Right F12
        local report
        report=$("$window_pixels" --same "$linux" "$exe_window")
        check "--scale $scale: zkedit.exe's window is not the Linux window's: $report" test $? -eq 0
        check "--scale $scale: zkedit.exe's shot is not the Linux window's" \
            cmp -s "$out/shots_$scale/zkedit-shot-1.png" "$out/shots_$scale/zkedit-shot-2.png"
        if [[ $scale == 1 ]]; then
            report=$("$window_pixels" "$exe_window" "$out/shots_$scale/zkedit-shot-2.png")
            check "--scale 1: the window does not show its shot: $report" test $? -eq 0
        fi
        leave "$exe_window"
        ended "${pids[-1]}" "exe_$scale"
        stop "${pids[-2]}"
        windows=()   # the server gives their ids to new windows again
    done
    # --fit in a window of 1229x700: the picture filled past scale 1 with the sharp filter.
    native_run linux_fit --fit linux_samples
    linux=$window
    xdotool windowmove "$linux" 0 0 windowsize "$linux" 1229 700 sleep 0.3
    same_keys "$linux" 500 300 Down
    exe_run exe_fit --fit samples
    exe_window=$window
    xdotool windowmove "$exe_window" 1300 0 windowsize "$exe_window" 1229 700 sleep 0.5
    same_keys "$exe_window" 500 300 Down
    report=$("$window_pixels" --same "$linux" "$exe_window")
    check "--fit: zkedit.exe's window is not the Linux window's: $report" test $? -eq 0
    leave "$exe_window"
    ended "${pids[-1]}" exe_fit
    stop "${pids[-2]}"
}

# Keys typed into zkedit.exe's window edit SAVE1 and save it: the slot and its backup
# are those of the same keys given to the native editor's script.
case_keys_save() {
    wine_x 1280x1024
    mkdir -p "$out/exe_slots" "$out/native_slots"
    "$make_samples" "$out/exe_slots" >/dev/null
    "$make_samples" "$out/native_slots" >/dev/null
    printf '%s\n' "key DOWN" "key DOWN" "key RETURN" "type 150" "key RETURN" "key RIGHT" "key RIGHT" "key RIGHT" \
        "type -7" "key ESC" "key ESC" "key ESC" "move 600 20" "key y" "key RETURN" "key y" >"$out/script"
    (cd "$out" && "$native" --script script native_slots >/dev/null 2>&1)
    exe_run exe --scale 1 exe_slots
    xdotool key --delay 100 Down Down Return sleep 0.3 type --delay 80 150
    xdotool key --delay 100 Return Right Right Right sleep 0.2 type --delay 80 -- -7
    xdotool key --delay 100 Escape Escape Escape sleep 0.2 mousemove --window "$window" 600 20 sleep 0.2 key y
    sleep 0.3
    leave "$window"
    ended "$pid" exe
    local f
    for f in SAVE1.ZKN SAVE1.old; do
        check "$f differs from the native editor's" cmp "$out/exe_slots/$f" "$out/native_slots/$f"
    done
    check "the edit did not change SAVE1.ZKN" test -n "$(cmp "$out/exe_slots/SAVE1.ZKN" "$out/exe_slots/SAVE1.old")"
}

# Closing the window (Alt+F4, the system's close as the title bar's) ends zkedit.exe at
# once with status 0, with a slot open and edited, writing nothing; the title says the
# place and what the program did, in UTF-8 (a folder of a Japanese name).
case_close() {
    wine_x 1280x1024
    local slots=$out/セーブ
    mkdir -p "$slots"
    "$make_samples" "$slots" >/dev/null
    cp -R "$slots" "$out/before"
    exe_run exe --scale 1 セーブ
    local title
    title=$(xdotool getwindowname "$window")
    check "title '$title'" test "$title" = "zkedit — Z:${slots//\//\\}"
    xdotool key --delay 100 Down Down Return sleep 0.3 type --delay 80 150
    sleep 0.3
    title=$(xdotool getwindowname "$window")
    check "title after opening '$title'" test "$title" = "zkedit — Z:${slots//\//\\} — opened SAVE1.ZKN"
    local started=$SECONDS
    xdotool key alt+F4
    ended "$pid" exe
    check "it took $((SECONDS - started)) s to end" test $((SECONDS - started)) -le 3
    check "the closed window wrote into the place" diff -r "$out/before" "$slots"
}

# A folder dropped on zkedit.exe's window (XDND, which wine hands on as WM_DROPFILES) is
# the place it goes on with; an image dropped while a slot is open waits for its save.
case_drop() {
    wine_x 1280x1024
    mkdir -p "$out/empty" "$out/slots"
    "$make_samples" "$out/slots" >/dev/null
    truncate -s 1261568 "$out/game.img"
    mkfs.fat -F 12 -S 1024 -s 1 -r 192 "$out/game.img" >/dev/null
    MTOOLS_SKIP_CHECK=1 mcopy -i "$out/game.img" "$out"/slots/SAVE2.ZKN ::/
    exe_run exe --scale 1 empty
    local base="zkedit — Z:${out//\//\\}"
    title_becomes "$base\\empty — no slot files (SAVE0.ZKN ... SAVE9.ZKN) here; drop a folder, a disk image or a slot file on the window to open it"
    check "the folder was not taken" "$xdnd_drop" "$window" "$out/slots"
    title_becomes "$base\\slots"
    xdotool mousemove --window "$window" 240 125 sleep 0.2 click 1
    title_becomes "$base\\slots — opened SAVE1.ZKN"
    check "the image was not taken" "$xdnd_drop" "$window" "$out/game.img"
    title_becomes "$base\\slots — opened SAVE1.ZKN — dropped Z:${out//\//\\}\\game.img: it opens once this slot is saved, or when you leave the editor (RETURN off the slots, then y)"
    xdotool key --delay 80 Escape Escape Escape y
    title_becomes "$base\\game.img::\\"
    check "the save before the drop was not written" test -f "$out/slots/SAVE1.old"
    leave "$window"
    # Each drop said on stderr (how the message writes a path's backslashes aside).
    ended "$pid" exe "$(printf '%s\n' "zkedit: opening Z:.*slots, dropped on the window" \
        "zkedit: opening Z:.*game.img, dropped on the window")"
}

# title_becomes WANT: the window's title is WANT within a few seconds.
title_becomes() {
    local got
    for _ in $(seq 50); do
        got=$(xdotool getwindowname "$window")
        [[ $got == "$1" ]] && return 0
        sleep 0.1
    done
    echo "wrong: the title is '$got', expected '$1'"
    failures=$((failures + 1))
}

"case_$case"
[[ $failures -eq 0 ]] && echo "ok: $case"
[[ $failures -eq 0 ]]
