#!/bin/sh
# .ci/wine.sh PROGRAM.exe [ARGS...]: runs a program of the Windows build under wine, as
# the build's tests and ./run.sh --windows do: quietly (WINEDEBUG=-all), without a
# display (console programs need none) unless ZK_WINE_DISPLAY names one (the window's),
# in a wine prefix of the build folder's own (build-windows/wine, made on the first run;
# WINEPREFIX says another), so that nothing of the user's own wine is touched. The
# program's exit status is wine's.
#
# .ci/wine.sh --server PROGRAM.exe: makes the prefix if it is missing and starts its
# server, kept for a minute after its last program ends, so that the many short runs of
# a test suite find it up (a program that starts while the server is going away fails).
set -eu
# The program's PATH is the caller's (a test may set one of its own): this script's
# tools are named by their paths.
tools=/usr/bin:/bin
server=""
if [ "$1" = --server ]; then
  server=1
  shift
fi
program=$1
shift
if [ -z "${WINEPREFIX:-}" ]; then
  # The build folder: the program's own, or the one above a test program's folder.
  dir=$(cd "$(PATH=$tools dirname "$program")" && pwd)
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(PATH=$tools dirname "$dir"); done
  [ "$dir" = / ] && dir=$(cd "$(PATH=$tools dirname "$program")" && pwd)
  WINEPREFIX="$dir/wine"
fi
export WINEPREFIX
export WINEDEBUG=-all
# No display but the one a window test names (ZK_WINE_DISPLAY, after the prefix is made).
unset DISPLAY WAYLAND_DISPLAY
# No window ever: wine's first run would offer to install Mono and Gecko in one.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # One prefix made at a time, however many tests start at once.
  PATH=$tools mkdir -p "$WINEPREFIX"
  (
    PATH=$tools
    flock 9
    [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1 || true
    wineserver -w 2>/dev/null || true
  ) 9>"$WINEPREFIX.lock"
fi
if [ -n "$server" ]; then
  # In a session of its own, holding none of the caller's streams.
  setsid /usr/bin/wineserver -p60 </dev/null >/dev/null 2>&1 &
  # Up once a program has run under it (a server that finds another one up ends).
  /usr/bin/wine "$program" --version >/dev/null 2>&1 || true
  exit 0
fi
if [ -n "${ZK_WINE_DISPLAY:-}" ]; then export DISPLAY="$ZK_WINE_DISPLAY"; fi
exec /usr/bin/wine "$program" "$@"
