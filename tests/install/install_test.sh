#!/usr/bin/env bash
# cmake --install into a temporary prefix, then checks what it put there: the binary
# (it runs and names the version, and needs no SDL2 until it opens a window), the window
# module (the installed binary finds and loads it), the desktop entry (the keys a launcher needs; checked
# by desktop-file-validate when installed), its icon in the icon theme's folders, the
# manual page (it formats cleanly) and the bash completion.
#
#   install_test.sh CMAKE BUILD_DIR VERSION
set -euo pipefail
cmake=$1
build=$2
version=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

binary=$prefix/bin/zkedit
desktop=$prefix/share/applications/zkedit.desktop
manual=$prefix/share/man/man1/zkedit.1
completion=$prefix/share/bash-completion/completions/zkedit
for f in "$binary" "$desktop" "$manual" "$completion"; do [[ -f $f ]] || fail "not installed: ${f#$prefix/}"; done
[[ -x $binary ]] || fail "bin/zkedit is not executable"
[[ $("$binary" --version) == "zkedit $version" ]] || fail "zkedit --version does not say 'zkedit $version'"

modules=$(find "$prefix" -name zkedit-window.so)
[[ $modules == "$prefix"/lib*/zkedit/zkedit-window.so ]] || fail "the window module is not LIBDIR/zkedit/zkedit-window.so: ${modules:-none}"
readelf -d "$binary" | grep -q 'NEEDED.*SDL' && fail "bin/zkedit loads SDL2 at start-up"
# With a display that does not exist, opening the window fails inside the module, after
# it was found and loaded; the loader's own errors name the module.
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
status=0
SDL_VIDEODRIVER=x11 DISPLAY=:nowhere "$binary" "$work" >/dev/null 2>"$work/stderr" || status=$?
[[ $status -eq 1 ]] || fail "zkedit without a display: status $status, expected 1"
grep -q 'zkedit-window.so' "$work/stderr" && fail "the installed binary cannot load its window module: $(cat "$work/stderr")"

for key in 'Type=Application' 'Name=zkedit' 'Exec=zkedit' 'Terminal=false' 'Icon=zkedit$'; do
    grep -q "^$key" "$desktop" || fail "zkedit.desktop has no line '$key'"
done
# The icon the entry names, in the icon theme's folders: a PNG of each folder's size.
for size in 16 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/zkedit.png
    [[ -f $icon ]] || fail "not installed: ${icon#$prefix/}"
    header=$(head -c 24 "$icon" | od -An -tx1 | tr -d ' \n')
    [[ ${header:0:16} == 89504e470d0a1a0a ]] || fail "${icon#$prefix/} is not a PNG"
    [[ $((16#${header:32:8})) -eq $size && $((16#${header:40:8})) -eq $size ]] ||
        fail "${icon#$prefix/} is not ${size}x${size}"
done
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "zkedit.desktop does not validate"
fi

grep -q "^\.TH ZKEDIT 1 .*zkedit $version" "$manual" || fail "zkedit.1 does not name version $version"
grep -q '@[A-Z_]*@' "$manual" && fail "zkedit.1 still holds a @NAME@ to fill in"
for section in NAME SYNOPSIS OPTIONS KEYS FILES 'EXIT STATUS'; do
    grep -q "^\.SH $section\$" "$manual" || fail "zkedit.1 has no section $section"
done
# Every option of --help is in the manual page.
while read -r option; do
    grep -q -- "${option//-/\\\\-}" "$manual" || fail "zkedit.1 does not describe $option"
done < <("$binary" --help | grep -o -- '--[a-z-]*' | sort -u)
if command -v groff >/dev/null; then
    # -k: through preconv, as man does, for the page's UTF-8 (its glossary is Japanese).
    warnings=$(groff -k -man -Tutf8 -ww -z "$manual" 2>&1)
    [[ -z $warnings ]] || fail "zkedit.1 does not format cleanly: $warnings"
fi
# The completion is where bash-completion loads it from by the command's name, and it
# registers itself for that command (completion_test.sh drives it).
bash -c ". '$completion' && complete -p zkedit" | grep -q -- '-F _zkedit zkedit' ||
    fail "the installed completion does not register itself for zkedit"
echo "install: ok"
