#!/bin/sh
# source_check.sh CXX SOURCE_DIR BINARY_DIR UNITS_DIR: every header that the real sources
# of a layer include lies in the layer's own folder or in a layer it links. Each file of
# UNITS_DIR is one unit: its first line the sources (a folder of the tree, its main.cpp
# left out, or one file), the rest its include path, a folder a line. The compiler's own
# lookup says what an include reaches: a quoted include is looked up beside the file
# first, so that "../cli/exit_status.h" reaches cli/ from storage/ past the include path
# the build gives a layer; this check sees where it landed. A probe with just that include
# shows the check refuses it.
set -u
cxx=$1 src=$(cd "$2" && pwd -P) bin=$(cd "$3" && pwd -P) units=$(cd "$4" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# From an empty folder, so that a header the compiler does not find (-MG: the system
# libraries' headers of a unit it is not given, the page's own) names no file of the tree.
cd "$work" || exit 1

# check NAME SOURCES INCLUDES [OWN]: prints each header of the tree that a source of
# SOURCES includes out of its reach; fails if there is one or a source does not preprocess.
# OWN is the folder that counts as the unit's own (by default SOURCES's folder).
check() {
  name=$1 sources=$2 includes=$3 own=${4:-}
  if [ -d "$sources" ]; then
    [ -n "$own" ] || own=$sources
    files=$(find "$sources" -name '*.cpp' ! -path "$sources/main.cpp" -o -name '*.h' | sort)
  else
    [ -n "$own" ] || own=$(dirname "$sources")
    files=$sources
  fi
  # What the unit may reach: its own folder and what the trees of its include path link to.
  realpath "$own" > "$work/$name.reach"
  while IFS= read -r dir; do
    case "$dir" in "$bin"/layers/*) find "$dir" -type l -exec realpath {} + >> "$work/$name.reach" ;; esac
  done < "$includes"
  set --
  while IFS= read -r dir; do [ -n "$dir" ] && set -- "$@" "-I$dir"; done < "$includes"
  # A rule a source, named for its file.
  status=0
  : > "$work/$name.deps"
  for file in $files; do
    if ! "$cxx" -std=c++20 -M -MG -MT "$file" "$@" "$file" >> "$work/$name.deps" 2>"$work/$name.error"; then
      echo "FAIL: $name: $file does not preprocess:"; cat "$work/$name.error"; status=1
    fi
  done
  # A line "SOURCE HEADER" per header of the tree, the header's path as the file system
  # resolves it.
  tr -d '\\' < "$work/$name.deps" | awk -v src="$src/" '
    { for (i = 1; i <= NF; i++) {
        if ($i ~ /:$/) { file = substr($i, 1, length($i) - 1); continue }
        if (index($i, "/usr/") != 1) print file, $i } }' | sort -u > "$work/$name.pairs"
  cut -d' ' -f2 "$work/$name.pairs" | xargs -r realpath -m -- > "$work/$name.real"
  cut -d' ' -f1 "$work/$name.pairs" | paste -d' ' - "$work/$name.real" \
    | awk -v src="$src/" -v bin="$bin/" -v name="$name" -v reach="$work/$name.reach" '
      BEGIN { while ((getline line < reach) > 0) allowed[++n] = line }
      index($2, src) == 1 && index($2, bin) != 1 {
        inside = 0
        for (i = 1; i <= n; i++)
          if ($2 == allowed[i] || index($2, allowed[i] "/") == 1) { inside = 1; break }
        if (!inside) { print "FAIL: " name ": " substr($1, length(src) + 1) " includes " substr($2, length(src) + 1) ", out of its reach"; bad = 1 }
      }
      END { exit bad }' || status=1
  return $status
}

failed=0
# The probe: a storage source that walks to cli/ by a relative path, which the build's
# include path lets through.
mkdir -p "$work/probe/storage" && ln -s "$src/cli" "$work/probe/cli"
printf '#include "../cli/exit_status.h"\n' > "$work/probe/storage/walk.cpp"
tail -n +2 "$units/zk_storage" > "$work/probe.includes"
if out=$(check probe "$work/probe/storage/walk.cpp" "$work/probe.includes" 2>&1); then
  echo "FAIL: a storage source including ../cli/exit_status.h passes the check"; failed=1
elif ! printf '%s\n' "$out" | grep -q 'includes cli/exit_status.h, out of its reach'; then
  echo "FAIL: the probe fails, but not for the walk to cli/:"; echo "$out"; failed=1
else
  echo "ok: the probe's walk to cli/exit_status.h is refused"
fi

# The units at once, each into its own files; then their reports in order.
count=0
for unit in "$units"/*; do
  name=$(basename "$unit")
  sources=$src/$(head -n 1 "$unit")
  tail -n +2 "$unit" > "$work/$name.includes"
  count=$((count + 1))
  if [ ! -e "$sources" ]; then
    echo "FAIL: $name: its sources $sources are not in the tree" > "$work/$name.out"
    echo 1 > "$work/$name.status"; continue
  fi
  { check "$name" "$sources" "$work/$name.includes" > "$work/$name.out" 2>&1
    echo $? > "$work/$name.status"; } &
done
wait
for unit in "$units"/*; do
  name=$(basename "$unit")
  cat "$work/$name.out"
  if [ "$(cat "$work/$name.status")" = 0 ]; then
    echo "ok: $name includes only what it links"
  else
    failed=1
  fi
done
[ $count -gt 0 ] || { echo "FAIL: no units in $units"; failed=1; }
exit $failed
