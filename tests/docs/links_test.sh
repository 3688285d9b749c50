#!/bin/sh
# links_test.sh SOURCE_DIR: every relative link of the README and the pages under docs/
# (and the test and fuzz folders' READMEs) leads to a file of the tree, and a link's
# #anchor to a heading of its target, named as the forge names headings (lower case,
# punctuation dropped, blanks as hyphens). Two probes, a missing file and a missing
# heading, show that the check refuses them.
set -u
export LC_ALL=C
src=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# anchors FILE: the anchor of each heading of FILE, a line each (none inside code blocks).
anchors() {
  awk '/^```/ { code = !code; next } !code && /^#+ / { sub(/^#+ /, ""); print }' "$1" |
    tr 'A-Z' 'a-z' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}

# check FILE: prints each link of FILE that leads nowhere; fails if there is one.
check() {
  file=$1 dir=$(dirname "$1") bad=0
  # Links outside code blocks and code spans: [text](target) and ![alt](target).
  awk '/^```/ { code = !code; next } !code { gsub(/`[^`]*`/, ""); print }' "$file" |
    grep -o '\]([^) ]*)' | sed 's/^](//; s/)$//' > "$work/links"
  while read -r link; do
    case $link in http://* | https://* | mailto:*) continue ;; esac
    path=${link%%#*} anchor=
    case $link in *'#'*) anchor=${link#*#} ;; esac
    target=$file
    [ -n "$path" ] && target=$dir/$path
    if [ ! -e "$target" ]; then
      echo "$file: $link: no such file"
      bad=1
    elif [ -n "$anchor" ] && ! anchors "$target" | grep -qx -- "$anchor"; then
      echo "$file: $link: no heading of that name in $(basename "$target")"
      bad=1
    fi
  done < "$work/links"
  return $bad
}

status=0
for file in "$src/README.md" "$src"/docs/*.md "$src/tests/e2e/README.md" "$src/fuzz/README.md"; do
  check "$file" || status=1
done

mkdir -p "$work/probe/docs"
printf '# Probe\n\n## A heading, with punctuation\n\nSee [it](#a-heading-with-punctuation).\n' > "$work/probe/docs/ok.md"
check "$work/probe/docs/ok.md" >/dev/null || { echo "probe: a sound link was refused"; status=1; }
printf '# Probe\n\nSee [the manual](manual.md).\n' > "$work/probe/docs/file.md"
check "$work/probe/docs/file.md" >/dev/null && { echo "probe: a link to a missing file passed"; status=1; }
printf '# Probe\n\nSee [keys](ok.md#keys).\n' > "$work/probe/docs/anchor.md"
check "$work/probe/docs/anchor.md" >/dev/null && { echo "probe: a link to a missing heading passed"; status=1; }
exit $status
