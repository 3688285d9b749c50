#!/bin/sh
# The Shift-JIS copies of the sources that clang compiles (web page, fuzz targets): a
# fixture compiled from its copy by a compiler without -fexec-charset prints the same
# bytes as the fixture compiled with -fexec-charset=CP932, as the native build compiles
# the program.
#   sjis_source_test.sh ZK_SJIS_SOURCE CXX WORK_DIR
set -eu
tool=$1 cxx=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
"$tool" "$here/sjis_fixture.cpp" "$work/sjis_fixture_copy.cpp"
"$cxx" -std=c++20 -fexec-charset=CP932 -o "$work/sjis_native" "$here/sjis_fixture.cpp"
"$cxx" -std=c++20 -o "$work/sjis_copy" "$work/sjis_fixture_copy.cpp"
"$work/sjis_native" >"$work/sjis_native.out"
"$work/sjis_copy" >"$work/sjis_copy.out"
if ! cmp -s "$work/sjis_native.out" "$work/sjis_copy.out"; then
  echo "FAIL: the copy's texts differ from the native build's:"
  diff "$work/sjis_native.out" "$work/sjis_copy.out" || true
  exit 1
fi
# The comment's characters without a Shift-JIS form are left as they were.
grep -q '😀' "$work/sjis_fixture_copy.cpp" || { echo "FAIL: an unconvertible character was changed"; exit 1; }
# The check would pass on a copy that is the fixture itself; the copy must hold escapes.
grep -qF '\203\134' "$work/sjis_fixture_copy.cpp" ||
  { echo "FAIL: no Shift-JIS escapes in the copy"; exit 1; }
echo "ok: the copy's texts are the native build's Shift-JIS bytes"
