# Sourced by the bench scripts: $binary and $samples are zkedit and zk_make_samples in
# $build, checked to be there (exit 2 otherwise; $name prefixes the message). ten_slots DIR fills DIR with ten slot files
# made from the made-up samples.
binary=$build/zkedit
samples=$build/zk_make_samples
for f in "$binary" "$samples"; do
    if [[ ! -x $f ]]; then
        echo "$name: no executable at $f (build zkedit and zk_make_samples first)" >&2
        exit 2
    fi
done

ten_slots() {
    "$samples" "$1" >/dev/null
    for n in 4 5 6 7 8 9; do cp "$1/SAVE$((n % 4)).ZKN" "$1/SAVE$n.ZKN"; done
}
