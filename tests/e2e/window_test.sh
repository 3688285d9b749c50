#!/bin/sh
# The window host under Xvfb: the demo program opens its window, draws, rings the bell
# and ends by itself; it must exit 0, print what it printed, and report nothing on stderr.
#   window_test.sh PROGRAM OUT_DIR
set -u
program=$1
out=$2/e2e-work/window
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "skipped: xvfb-run is not installed (Debian packages xvfb and xauth)"
  exit 77
fi
rm -rf "$out" && mkdir -p "$out/dir"
# No sound card here: the bell must be skipped quietly.
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$program" --scale 1 "$out/dir" >"$out/stdout" 2>"$out/stderr"
status=$?
expected=$(printf 'window: shown\a\r\nwindow: done\r\n')
fail=0
if [ $status -ne 0 ]; then echo "broke: exit status $status, expected 0"; fail=1; fi
if [ "$(cat "$out/stdout")" != "$expected" ]; then echo "wrong: stdout"; od -c "$out/stdout" | head; fail=1; fi
if [ -s "$out/stderr" ]; then echo "wrong: the program wrote to stderr:"; cat "$out/stderr"; fail=1; fi
[ $fail -eq 0 ] && echo "ok: window"
exit $fail
