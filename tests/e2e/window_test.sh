#!/bin/sh
# The window host under Xvfb: the demo program opens its window, draws, rings the bell
# and ends by itself; it must exit 0, print what it printed, and report nothing on stderr.
# Without a display it must end at once with status 1 and one line saying so.
#   window_test.sh PROGRAM OUT_DIR
set -u
program=$1
out=$2/e2e-work/window
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "skipped: xvfb-run is not installed (Debian packages xvfb and xauth)"
  exit 77
fi
rm -rf "$out" && mkdir -p "$out/dir"
fail=0
# The sound goes through ALSA, as on a desktop without a sound server; with no sound card
# here the bell must be skipped quietly.
SDL_AUDIODRIVER=alsa timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$program" --scale 1 "$out/dir" >"$out/stdout" 2>"$out/stderr"
status=$?
# The console as a text log: no BEL, no CR.
expected=$(printf 'window: shown\nwindow: done\n')
if [ $status -ne 0 ]; then echo "broke: exit status $status, expected 0"; fail=1; fi
if [ "$(cat "$out/stdout")" != "$expected" ]; then echo "wrong: stdout"; od -c "$out/stdout" | head; fail=1; fi
if [ -s "$out/stderr" ]; then echo "wrong: the program wrote to stderr:"; cat "$out/stderr"; fail=1; fi

# No display: DISPLAY unset, or naming a display where no server runs. The display is
# held with the lock file an X server itself takes (our pid, created only if absent), so
# that a server the other tests start meanwhile cannot take that number.
unused=7
while [ -e /tmp/.X11-unix/X$unused ] || ! (set -C; printf '%10d\n' $$ >/tmp/.X$unused-lock) 2>/dev/null; do
  unused=$((unused + 1))
done
trap 'rm -f /tmp/.X$unused-lock' EXIT
for display in "" ":$unused"; do
  if [ -z "$display" ]; then
    env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$program" "$out/dir" >"$out/stdout" 2>"$out/stderr"
  else
    env -u WAYLAND_DISPLAY DISPLAY="$display" timeout 10 "$program" "$out/dir" >"$out/stdout" 2>"$out/stderr"
  fi
  status=$?
  name=${display:-unset}
  if [ $status -ne 1 ]; then echo "wrong: DISPLAY $name: exit status $status, expected 1"; fail=1; fi
  if [ "$(wc -l <"$out/stderr")" -ne 1 ] || ! grep -q -- "no window can be opened.*--script" "$out/stderr"; then
    echo "wrong: DISPLAY $name: stderr is not one line saying that no window can be opened:"
    cat "$out/stderr"
    fail=1
  fi
  if [ -s "$out/stdout" ]; then echo "wrong: DISPLAY $name: the program printed:"; cat "$out/stdout"; fail=1; fi
done
[ $fail -eq 0 ] && echo "ok: window"
exit $fail
