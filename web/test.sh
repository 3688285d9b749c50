#!/bin/sh
# web/test.sh: builds the web page and runs its browser test (web/test/page_test.mjs) in
# Debian's Chromium, in Debian's firefox-esr and in Chromium without JavaScript Promise
# Integration, with puppeteer-core installed from the lock file into web/node_modules (git
# ignores it). A browser that cannot start at all skips its run with a line saying so;
# any other failure fails. Used by ./test.sh.
set -eu
ZK_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ZK_ROOT/.ci/setup.sh"
"$ZK_ROOT/web/build.sh"
zk_build "$ZK_ROOT/build" -- zkedit zk_make_samples zk_font_image
zk_web_modules
web="$ZK_ROOT/web"
# What the test runs of zkedit keep is kept inside the build, as the unit tests' is.
XDG_STATE_HOME="$ZK_ROOT/build/web-test-state"
export XDG_STATE_HOME
failed=0
# Both browsers take the program for JavaScript Promise Integration; Chromium once more
# without it, for the ASYNCIFY program that browsers without JSPI take.
for run in chromium firefox "chromium --without-jspi"; do
  status=0
  # shellcheck disable=SC2086   # the browser and its option are words
  node "$web/test/page_test.mjs" "$ZK_ROOT/build" "$ZK_ROOT/build-web/page" $run || status=$?
  if [ "$status" -eq 77 ]; then
    echo "SKIPPED: the web page's browser test in $run (the browser could not start; see above)"
  elif [ "$status" -ne 0 ]; then
    failed=1
  fi
done
exit "$failed"
