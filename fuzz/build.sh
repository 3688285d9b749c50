#!/bin/sh
# fuzz/build.sh: builds the libFuzzer targets with clang into build-fuzz/ (next to this
# folder's parent): the program's libraries with coverage, AddressSanitizer and
# UndefinedBehaviorSanitizer, the targets linked with libFuzzer. Needs clang and
# libclang-rt-14-dev (Debian); installs them when missing and allowed (.ci/setup.sh).
# The native build (build/) comes first: its zk_sjis_source makes the Shift-JIS copies of
# the sources that clang compiles (cmake/sjis_copies.cmake).
set -eu
ZK_ROOT=$(cd "$(dirname "$0")/.." && pwd)
out="$ZK_ROOT/build-fuzz"
. "$ZK_ROOT/.ci/setup.sh"
zk_install_missing
zk_install_missing "$ZK_FUZZ_PACKAGES"
zk_build "$ZK_ROOT/build" -- zk_sjis_source >/dev/null

# No optimisation level here: the libraries and targets build at the Release level of
# CMakeLists.txt, -O2, which runs more inputs a second than -O1 for the same coverage.
flags="-gline-tables-only -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
zk_cache
native="$ZK_ROOT/build"
if [ ! -f "$out/CMakeCache.txt" ] || [ "$(cat "$out/.zk-options" 2>/dev/null)" != "$flags $ZK_LAUNCHER $native" ]; then
  cmake -S "$ZK_ROOT" -B "$out" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="$flags" $ZK_LAUNCHER -DZK_NATIVE_BUILD="$native" -DZK_FUZZ=ON -DZK_TESTS=OFF \
    -DZK_BENCH=OFF >/dev/null
  echo "$flags $ZK_LAUNCHER $native" >"$out/.zk-options"
else
  cmake "$out" >/dev/null   # knows the targets added since the folder was configured
fi
cmake --build "$out" -j"$(nproc)" --target fuzz_save_image fuzz_script fuzz_text fuzz_disk_image fuzz_save_json
