#!/bin/sh
# Runs a command with the clock (libfaketime's) a quarter of a second before MOMENT and
# running on from there, in that command and every process it starts, so that a test's
# first saves are kept before the moment and the rest after it.
#   clock_turning.sh MOMENT COMMAND...     MOMENT as date -d takes it, such as 2028-01-01Z
set -eu
moment=$(date -d "$1" +%s)
shift
offset=$(awk -v now="$(date +%s.%N)" -v moment="$moment" 'BEGIN { printf "%+.6f", moment - 0.25 - now }')
exec faketime -f "$offset" "$@"
