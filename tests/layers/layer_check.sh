#!/bin/sh
# layer_check.sh CXX SOURCE_DIR INCLUDES_DIR CASES: runs each case of CASES (see
# cases.txt) with the include path the build gives LAYER (INCLUDES_DIR/LAYER, one
# folder a line). A refused header must fail for that header alone not being found; it
# must exist in the source tree, so that a misspelt case cannot pass.
set -u
cxx=$1 src=$(cd "$2" && pwd) includes=$(cd "$3" && pwd) cases=$(cd "$(dirname "$4")" && pwd)/$(basename "$4")
# From an empty folder: a file read from standard input finds quoted includes in the
# working directory too.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
while read -r layer header expect; do
  case "$layer" in ''|'#'*) continue ;; esac
  before=$failed
  if [ ! -f "$src/$header" ]; then
    echo "FAIL: $header is no header of the source tree"; failed=1; continue
  fi
  if [ ! -f "$includes/$layer" ]; then
    echo "FAIL: no include path for $layer"; failed=1; continue
  fi
  set --
  while IFS= read -r dir; do [ -n "$dir" ] && set -- "$@" "-I$dir"; done < "$includes/$layer"
  out=$(printf '#include "%s"\n' "$header" | "$cxx" -std=c++20 -fsyntax-only -x c++ "$@" - 2>&1)
  status=$?
  case "$expect" in
    allowed)
      if [ $status -ne 0 ]; then
        echo "FAIL: $layer may include $header, but it does not compile:"; echo "$out"; failed=1
      fi ;;
    refused)
      if [ $status -eq 0 ]; then
        echo "FAIL: $layer includes $header, which is no layer it links"; failed=1
      elif ! printf '%s\n' "$out" | grep -q "$header: No such file"; then
        echo "FAIL: $layer including $header fails, but not for the header being out of reach:"
        echo "$out"; failed=1
      fi ;;
    *) echo "FAIL: case $layer $header: EXPECT is allowed or refused, not '$expect'"; failed=1 ;;
  esac
  [ $failed -eq "$before" ] && echo "ok: $layer $expect $header"
done < "$cases"
exit $failed
