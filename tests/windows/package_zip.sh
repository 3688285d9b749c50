#!/bin/sh
# The zip a Windows user downloads (zk_windows_zip, ./run.sh --package): one folder with
# zkedit.exe, README.txt and the licences as Windows texts (CR LF), and a zkedit.exe that
# loads nothing but the system's own DLLs and runs from there alone.
#   package_zip.sh ZIP WINE_SH OUT_DIR
set -u
zip=$1 wine_sh=$2
out=$3/package_zip
rm -rf "$out" && mkdir -p "$out"
fail=0
(cd "$out" && cmake -E tar xf "$zip") || { echo "broke: cannot unpack $zip"; exit 1; }
name=$(basename "$zip" .zip)
files=$(cd "$out" && find . -type f | sort | tr '\n' ' ')
want="./$name/README.txt ./$name/THIRD-PARTY-LICENSES.txt ./$name/zkedit.exe "
[ -f "$(dirname "$0")/../../LICENSE" ] && want="./$name/LICENSE.txt $want"
if [ "$files" != "$want" ]; then echo "wrong: the zip holds $files, expected $want"; fail=1; fi
for text in README.txt THIRD-PARTY-LICENSES.txt; do
  lines=$(wc -l <"$out/$name/$text")
  crlf=$(grep -c "$(printf '\r')\$" "$out/$name/$text")
  if [ "$lines" -eq 0 ] || [ "$crlf" -ne "$lines" ]; then
    echo "wrong: $text: $crlf of its $lines lines end in CR LF"
    fail=1
  fi
done
for notice in zlib "GCC RUNTIME LIBRARY EXCEPTION" winpthreads Shinonome; do
  grep -qi "$notice" "$out/$name/THIRD-PARTY-LICENSES.txt" || { echo "wrong: no licence naming $notice"; fail=1; }
done
# The DLLs it imports: the system's alone (no zlib1.dll, no C++ runtime to carry along).
imports=$(x86_64-w64-mingw32-objdump -p "$out/$name/zkedit.exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
for dll in $imports; do
  case $dll in
    kernel32.dll|user32.dll|gdi32.dll|shell32.dll|ole32.dll|winmm.dll|rstrtmgr.dll|msvcrt.dll|advapi32.dll) ;;
    *) echo "wrong: zkedit.exe needs $dll beside it"; fail=1 ;;
  esac
done
version=$("$wine_sh" "$out/$name/zkedit.exe" --version 2>&1)
case $version in
  "zkedit "*) ;;
  *) echo "wrong: the zip's zkedit.exe --version said: $version"; fail=1 ;;
esac
[ $fail -eq 0 ] && echo "ok: package_zip"
exit $fail
