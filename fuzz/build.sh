#!/bin/sh
# fuzz/build.sh: builds the libFuzzer targets with clang into build-asan/, the sanitizer
# build (.ci/setup.sh zk_build_sanitized): the program's libraries with coverage,
# AddressSanitizer and UndefinedBehaviorSanitizer, the targets linked with libFuzzer.
# Needs clang and libclang-rt-14-dev (Debian); installs them when missing and allowed.
# The libraries and targets build at the Release level of CMakeLists.txt, -O2, which runs
# more inputs a second than -O1 for the same coverage.
set -eu
ZK_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ZK_ROOT/.ci/setup.sh"
zk_install_missing
zk_build_sanitized -- fuzz_save_image fuzz_script fuzz_text fuzz_disk_image fuzz_save_json
