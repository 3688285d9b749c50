#!/bin/bash
# The bash completion as a shell uses it: Debian's bash-completion loaded, then the
# completion file, and its function driven with the words of a command line, on the real
# zkedit, a folder of sample slots and a disk image made by mkfs.fat, with kept versions.
# Each row of the table is a command line (its last word the one being completed) and
# words the answer must hold, or must not hold (written !WORD); @NEW@, @OLD@ and @IMAGE@
# are kept versions' stamps, @SHARED@ the beginning both versions of slot 1 share.
#
#   completion_test.sh COMPLETION_FILE ZKEDIT ZK_MAKE_SAMPLES WORK_DIR
set -u
completion=$(realpath "$1")
zkedit=$(realpath "$2")
make_samples=$(realpath "$3")
work=$(realpath "$4")/completion-work
failures=0

loader=/usr/share/bash-completion/bash_completion
[[ -f $loader ]] || { echo "FAIL: $loader is missing (package bash-completion)"; exit 1; }
rm -rf "$work"
mkdir -p "$work/bin"
export XDG_STATE_HOME=$work/state
unset ZKEDIT_PLACE
"$make_samples" "$work/saves" >/dev/null || exit 1
ln -s "$zkedit" "$work/bin/zkedit"
export PATH=$work/bin:$PATH
cd "$work" || exit 1
zkedit set saves 1 weapons.1.power=5 >/dev/null && zkedit set saves 1 weapons.1.power=6 >/dev/null || exit 1
mapfile -t stamps < <(zkedit history saves 1 | awk '{ print $2 }')
[[ ${#stamps[@]} -eq 2 ]] || { echo "FAIL: expected two kept versions of slot 1"; exit 1; }
# A FAT image (mkfs.fat, mtools) whose slot 2 has a kept version.
export MTOOLS_SKIP_CHECK=1
mkfs.fat -C disk.img 1232 >/dev/null && mcopy -i disk.img saves/SAVE2.ZKN ::save2.zkn &&
  zkedit set disk.img 2 items.0=7 >/dev/null || { echo "FAIL: no disk image with a kept version"; exit 1; }
image_stamp=$(zkedit history disk.img 2 | awk '{ print $2 }')
# The beginning, up to the year, that both versions of slot 1 share (the year, unless
# they span a new year), so that no row names a year.
shared=${stamps[0]:0:4}
while [[ ${stamps[1]} != "$shared"* ]]; do shared=${shared%?}; done

# shellcheck source=/dev/null
. "$loader"
# shellcheck source=/dev/null
. "$completion"
[[ $(complete -p zkedit) == *"-F _zkedit"* ]] || { echo "FAIL: no completion registered for zkedit"; exit 1; }

# check LINE WANT...: completing the last word of LINE (a trailing blank: an empty word)
# gives every WANT and no !WANT.
check() {
  local line=$1
  shift
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _zkedit zkedit "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local want got=" ${COMPREPLY[*]} "
  for want in "$@"; do
    if [[ $want == !* ]]; then
      [[ $got != *" ${want#!} "* ]] && continue
    elif [[ $got == *" $want "* ]]; then
      continue
    fi
    echo "FAIL: '$line' completes to [${COMPREPLY[*]}], wanted $want"
    failures=$((failures + 1))
  done
}

while IFS='|' read -r line wants; do
  [[ -z $line || $line == \#* ]] && continue
  line=${line%"${line##*[! ]}"}
  [[ $line == *"<sp>" ]] && line="${line%<sp>} "
  line=${line//@SHARED@/$shared}
  wants=${wants//@NEW@/${stamps[0]}}
  wants=${wants//@OLD@/${stamps[1]}}
  wants=${wants//@IMAGE@/$image_stamp}
  read -ra want_words <<<"$wants"
  check "$line" "${want_words[@]}"
done <<'TABLE'
# the first word: verbs (from --help), places; options of the editor
zkedit <sp>                        | list dump copy diff history restore saves
zkedit di                          | diff !dump
zkedit --s                         | --script --scale --shot-dir !--json
zkedit --script <sp>               | saves
zkedit --scale <sp>                | !saves !list
# a verb's own options, and those for images
zkedit list --                     | --json --partition --disk --help !--dry-run
zkedit copy --                     | --dry-run !--json
zkedit diff --j                    | --json
# slots and places
zkedit dump saves <sp>             | 0 1 9 saves
zkedit list <sp>                   | saves !0
# get and set: the keys after the slot (set: KEY=), and after = the switches' value
zkedit get saves 1 <sp>            | weapons.1.power items.15 expansions.3 items !0 !saves
zkedit get saves 1 weapons.9.      | weapons.9.power weapons.9.ammo weapons.9.consumption weapons.9.name weapons.9.suffix !weapons.1.power
zkedit get saves 1 items <sp>      | !items !0 !saves
zkedit get 1 exp                   | expansions expansions.0 !items
zkedit get saves/SAVE1.ZKN it      | items items.0 !saves
zkedit set saves 1 weapons.1.po    | weapons.1.power= !weapons.1.power
zkedit set --dry-run saves 1 items=all it | items= items.3= !0
zkedit set saves 1 items=          | all
zkedit set saves 1 expansions=a    | all
zkedit set saves 1 weapons.1.ammo= | !all !0 !saves
zkedit set saves <sp>              | 0 1 9 !items=
# kept versions after a slot of restore, and after SLOT@ of copy and diff
zkedit restore saves 1 <sp>        | @NEW@ @OLD@ !0
zkedit restore saves 1 @SHARED@    | @NEW@ @OLD@
zkedit restore saves 2 <sp>        | !@NEW@
zkedit diff saves 1@               | 1@@NEW@ 1@@OLD@
zkedit copy saves/SAVE1.ZKN@2      | saves/SAVE1.ZKN@@NEW@ saves/SAVE1.ZKN@@OLD@
# a slot of an image: readline puts back only what follows the last ':'
zkedit diff disk.img::SAVE2.ZKN@   | SAVE2.ZKN@@IMAGE@
zkedit diff disk.img::/SAVE2.ZKN@2 | /SAVE2.ZKN@@IMAGE@
TABLE

# The keys offered are the program's own: get takes every one, and the set of them is
# the keys get names in its help, N and K run through their ranges.
mapfile -t keys < <(_zkedit_keys zkedit)
[[ ${#keys[@]} -gt 0 ]] || { echo "FAIL: no keys from zkedit get --help"; failures=$((failures + 1)); }
for key in "${keys[@]}"; do
  zkedit get saves 1 "$key" >/dev/null 2>&1 || { echo "FAIL: get does not take the key '$key'"; failures=$((failures + 1)); }
done
for key in weapons.1.power weapons.9.suffix items.0 items.15 expansions.3 items expansions; do
  [[ " ${keys[*]} " == *" $key "* ]] || { echo "FAIL: the keys offered leave out $key"; failures=$((failures + 1)); }
done
for key in weapons.0.power weapons.10.power items.16 expansions.4 head weapons.1.rest; do
  [[ " ${keys[*]} " != *" $key "* ]] || { echo "FAIL: the keys offered hold $key, which is no key"; failures=$((failures + 1)); }
done

[[ $failures -eq 0 ]] && echo "all cases passed"
[[ $failures -eq 0 ]]
