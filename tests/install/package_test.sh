#!/usr/bin/env bash
# The Debian package cpack makes of the build (what ./run.sh --package makes): its
# control fields, what it holds (dpkg-deb -c), that its Depends name the Debian package
# of every library the program and its window module load (those they are linked with,
# their NEEDED entries, and those the program opens itself: FreeType for the fonts, libpng for
# shots) and the fonts, and that the program runs from the extracted tree: it names its
# version, lists slots, runs a headless script, and finds its window module there.
#
#   package_test.sh CPACK BUILD_DIR VERSION MAKE_SAMPLES
set -euo pipefail
cpack=$1
build=$2
version=$3
make_samples=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(tail -5 "$work/cpack.log")"
arch=$(dpkg --print-architecture)
deb=$work/out/zkedit_${version}_$arch.deb
[[ -f $deb ]] || fail "no $(basename "$deb"): $(ls "$work/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == zkedit && $(field Version) == "$version" && $(field Architecture) == "$arch" ]] ||
    fail "control: $(field Package) $(field Version) $(field Architecture)"
[[ -n $(field Maintainer) && -n $(field Description) ]] || fail "control: no Maintainer or Description"

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for path in usr/bin/zkedit usr/lib/zkedit/zkedit-window.so usr/share/man/man1/zkedit.1 \
            usr/share/bash-completion/completions/zkedit usr/share/applications/zkedit.desktop \
            usr/share/mime/packages/zkedit.xml usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/zkedit.png; do
    grep -qx "\./$path" <<<"$contents" || fail "the package does not hold /$path"
done
# Nothing outside /usr, nothing of the build or the tests.
others=$(grep -v '^\./usr/\|^\./$' <<<"$contents" || true)
[[ -z $others ]] || fail "the package holds more than /usr: $others"
grep -q 'test\|bench\|fuzz\|zk_' <<<"$contents" && fail "the package holds build or test files: $(grep 'test\|bench\|fuzz\|zk_' <<<"$contents")"

dpkg-deb -x "$deb" "$work/root"
binary=$work/root/usr/bin/zkedit
module=$work/root/usr/lib/zkedit/zkedit-window.so

# Depends, as package names without their version conditions.
depends=" $(field Depends | sed 's/([^)]*)//g; s/[|,]/ /g' | tr -s ' ') "
# owner FILE: the Debian package that holds FILE (its real path), without the architecture.
owner() {
    local real
    real=$(realpath "$1")
    dpkg-query -S "$real" 2>/dev/null | head -1 | cut -d: -f1 ||
        dpkg-query -S "${real#/usr}" 2>/dev/null | head -1 | cut -d: -f1
}
# The libraries each names itself (what those load is their packages' own dependency).
needed=$(readelf -d "$binary" "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u)
libraries=""
for soname in $needed libfreetype.so.6 libpng16.so.16; do
    path=$(ldconfig -p | awk -v l="$soname" '$1 == l && /x86-64|'"$(uname -m)"'/ && !found { print $NF; found = 1 }')
    [[ -n $path ]] || path=$(ldconfig -p | awk -v l="$soname" '$1 == l && !found { print $NF; found = 1 }')
    [[ -n $path ]] || fail "$soname, which the program loads, is not on this system"
    libraries+=" $path"
done
for library in $libraries; do
    package=$(owner "$library")
    [[ -n $package ]] || fail "no Debian package holds $library"
    [[ $depends == *" $package "* ]] || fail "Depends ($depends) does not name $package, which holds $library"
done
[[ $depends == *" xfonts-shinonome "* ]] || fail "Depends ($depends) does not name xfonts-shinonome"

# The program from the extracted tree.
[[ $("$binary" --version) == "zkedit $version" ]] || fail "the extracted zkedit does not say 'zkedit $version'"
"$make_samples" "$work/saves" >/dev/null
"$binary" list "$work/saves" | grep -q '^1  SAVE1.ZKN  present' || fail "the extracted zkedit does not list the samples"
printf 'key RETURN\nshot shot.png\n' >"$work/script"
status=0
XDG_STATE_HOME=$work/state XDG_CACHE_HOME=$work/cache "$binary" --script "$work/script" "$work/saves" \
    >/dev/null 2>"$work/stderr" || status=$?
# The script runs out inside the weapon form: status 3, having shot the screen.
[[ $status -eq 3 && -s $work/saves/shot.png ]] ||
    fail "the extracted zkedit's headless run: status $status: $(cat "$work/stderr")"
status=0
SDL_VIDEODRIVER=x11 DISPLAY=:nowhere "$binary" "$work/saves" >/dev/null 2>"$work/stderr" || status=$?
[[ $status -eq 1 ]] || fail "the extracted zkedit without a display: status $status, expected 1"
grep -q 'zkedit-window.so' "$work/stderr" && fail "the extracted zkedit cannot load its window module: $(cat "$work/stderr")"
echo "package: ok ($(basename "$deb"), Depends: $(field Depends))"
