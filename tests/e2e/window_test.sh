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

# No display: DISPLAY unset, or naming a display where no server can be reached. As root
# the program runs in network and mount namespaces of its own (no X server's abstract
# socket, no TCP) over an empty /tmp/.X11-unix, so that no X server anything else on the
# machine starts can answer. Otherwise the display is held with the lock file an X
# server itself takes (our pid, created only if absent), so that a server that honours
# it cannot take that number meanwhile.
isolated() {
  unshare -nm sh -c '[ ! -d /tmp/.X11-unix ] || mount -t tmpfs -o mode=1777 none /tmp/.X11-unix && exec "$@"' sh "$@"
}
if [ "$(id -u)" -eq 0 ] && isolated true 2>/dev/null; then
  run=isolated
  unused=0
else
  run=
  unused=7
  while [ -e /tmp/.X11-unix/X$unused ] || ! (set -C; printf '%10d\n' $$ >/tmp/.X$unused-lock) 2>/dev/null; do
    unused=$((unused + 1))
  done
  trap 'rm -f /tmp/.X$unused-lock' EXIT
fi
for display in "" ":$unused"; do
  if [ -z "$display" ]; then
    $run env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$program" "$out/dir" >"$out/stdout" 2>"$out/stderr"
  else
    $run env -u WAYLAND_DISPLAY DISPLAY="$display" timeout 10 "$program" "$out/dir" >"$out/stdout" 2>"$out/stderr"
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
