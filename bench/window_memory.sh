#!/usr/bin/env bash
# Peak memory of the window host through one edit under a virtual X server: the editor is
# started on made-up sample slots, slot 1 is opened (Down, Down, Return), a value typed
# (1 5 0 Return), the form and both switches left (Escape x3) and the save refused (n),
# with keys sent by xdotool; then the peak resident set (VmHWM) is read from /proc, with
# what it is made of: anonymous memory (the program's own), files mapped (the binary and
# its libraries) and shared memory (the window's surface). The exit status is 1 when the
# peak reaches the goal of 15 MB.
#
#   bench/window_memory.sh [BUILD_DIR]   (default build)
set -euo pipefail

build=${1:-build}
name=window_memory
. "$(dirname "$0")/xvfb_session.sh"
command -v xdotool >/dev/null || { echo "window_memory: xdotool is not installed" >&2; exit 2; }

mkdir "$workdir/slots"
"$samples" "$workdir/slots" >/dev/null
"$binary" "$workdir/slots" >"$workdir/app.log" 2>&1 &
app_pid=$!
window=$(xdotool search --sync --name '^zkedit' | head -1)
xdotool windowfocus --sync "$window"
xdotool key --delay 100 Down Down Return
sleep 1
xdotool key --delay 50 1 5 0 Return Escape Escape Escape n
sleep 1
if ! kill -0 "$app_pid" 2>/dev/null; then
    echo "window_memory: $binary ended early:" >&2
    cat "$workdir/app.log" >&2
    exit 1
fi
awk '/^(VmHWM|RssAnon|RssFile|RssShmem):/ { kb[$1] = $2 }
     END {
         printf "peak %.1f MB (now: program %.1f MB, files %.1f MB, window surface %.1f MB; goal: under 15 MB)\n",
                kb["VmHWM:"] / 1024, kb["RssAnon:"] / 1024, kb["RssFile:"] / 1024, kb["RssShmem:"] / 1024;
         exit kb["VmHWM:"] < 15 * 1024 ? 0 : 1;
     }' "/proc/$app_pid/status"
