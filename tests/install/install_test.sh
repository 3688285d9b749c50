#!/usr/bin/env bash
# cmake --install into a temporary prefix, then checks what it put there: the binary
# (it runs and names the version, and needs no SDL2 until it opens a window), the window
# module (the installed binary finds and loads it), the desktop entry (the keys a launcher needs; checked
# by desktop-file-validate when installed), its icon in the icon theme's folders, the
# manual page (it formats cleanly), the bash completion and the MIME package (the
# desktop's database built from it by update-mime-database names the image formats and
# slot files by their endings and signatures, as xdg-mime sees them, and offers
# zkedit for each type its desktop entry lists).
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

# The MIME package, taken in by update-mime-database (which says nothing of a good one).
mime=$prefix/share/mime/packages/zkedit.xml
[[ -f $mime ]] || fail "not installed: ${mime#$prefix/}"
for tool in update-mime-database xdg-mime mimetype; do
    command -v $tool >/dev/null || fail "$tool is missing (Debian packages shared-mime-info, xdg-utils, libfile-mimeinfo-perl)"
done
warnings=$(XDG_DATA_DIRS="$prefix/share" update-mime-database "$prefix/share/mime" 2>&1) || fail "update-mime-database refuses zkedit.xml: $warnings"
[[ -z $warnings ]] || fail "update-mime-database warns: $warnings"
# xdg-mime as on a desktop of no known kind, seeing the prefix's data only.
query() {
    env -i PATH="$PATH" HOME="$work" XDG_DATA_HOME="$work/no-data" XDG_DATA_DIRS="$prefix/share" \
        XDG_CONFIG_HOME="$work/no-config" xdg-mime query "$@"
}
mkdir -p "$work/files"
# NAME TYPE [BYTES]: a file of that name (and first bytes, in printf's form) is of TYPE.
while read -r name type bytes; do
    [[ -z $name || $name == \#* ]] && continue
    printf "${bytes:-x}" >"$work/files/$name"
    got=$(query filetype "$work/files/$name")
    [[ $got == "$type" ]] || fail "xdg-mime takes $name for $got, expected $type"
done <<'FILES'
# By their endings, in any case.
game.hdi       application/x-pc98-hdi
GAME.HDI       application/x-pc98-hdi
disk.fdi       application/x-pc98-fdi
disk.thd       application/x-pc98-thd
disk.d88       application/x-d88-floppy-image
disk.d77       application/x-d88-floppy-image
disk.dcp       application/x-pc98-dcp
disk.dcu       application/x-pc98-dcp
disk.dip       application/x-pc98-dip
disk.hdm       application/x-pc98-hdm
SAVE3.ZKN      application/x-zkedit-save
save3.zkn      application/x-zkedit-save
# By their signatures, under any name; and the endings of those that have one.
hd1            application/x-pc98-nhd          T98HDDIMAGE.R0\0
fd1            application/x-pc98-nfd          T98FDDIMAGE.R0\0
fd2            application/x-pc98-nfd          T98FDDIMAGE.R1\0
fd3            application/x-virtual98-fdd     VFD1.0
hd2            application/x-pc98-slh          HDIM
scsi.hdd       application/x-virtual98-hdd     VHD1.00\0
disk.nhd       application/x-pc98-nhd
disk.nfd       application/x-pc98-nfd
disk.fdd       application/x-virtual98-fdd
disk.slh       application/x-pc98-slh
FILES
# Each type the desktop entry lists is defined by the package (the folder is the
# desktop's own) and has zkedit as the program that opens it.
types=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' ' ')
[[ -n $types ]] || fail "zkedit.desktop lists no MimeType"
for type in $types; do
    grep -q "<mime-type type=\"$type\">" "$mime" || fail "zkedit.desktop lists $type, which zkedit.xml does not define"
    [[ $(query default "$type") == zkedit.desktop ]] || fail "xdg-mime does not offer zkedit for $type"
done
for type in $(grep -o '<mime-type type="[^"]*"' "$mime" | cut -d'"' -f2); do
    [[ " $types " == *" $type "* ]] || fail "zkedit.xml defines $type, which zkedit.desktop does not list"
done
echo "install: ok"
