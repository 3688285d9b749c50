# Sourced by the bench scripts: $binary and $samples are zkedit and zk_make_samples in
# $build, checked to be there (exit 2 otherwise; $name prefixes the message). ten_slots DIR fills DIR with ten slot files
# made from the made-up samples; elapsed CMD... prints the µs of wall time of one run of
# CMD (its output thrown away, any exit status); median prints the median of the numbers
# on its input, one a line; pair_times FILE RUNS CMD_A... -- CMD_B... times RUNS pairs of
# runs, A then B, "µs_a µs_b" a line into FILE; ratio FILE prints the median of the pairs'
# ratios; report NAME FILE GOAL prints it with both medians, and fails when it is over GOAL
# (GOAL "-": a figure to read, no goal).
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

elapsed() {
    local t0=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || true
    local t1=$EPOCHREALTIME
    echo $(( (${t1/./} - ${t0/./}) ))
}

median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

pair_times() {
    local file=$1 count=$2
    shift 2
    local a=() b=() in_b=0 w i
    for w in "$@"; do
        if [[ $w == -- ]]; then in_b=1; elif ((in_b)); then b+=("$w"); else a+=("$w"); fi
    done
    "${a[@]}" >/dev/null 2>&1 || true   # once, so the files are in the page cache
    "${b[@]}" >/dev/null 2>&1 || true
    for ((i = 0; i < count; i++)); do
        echo "$(elapsed "${a[@]}") $(elapsed "${b[@]}")"
    done >"$file"
}

ratio() { awk '{ print $1 / $2 }' "$1" | median; }

report() {
    local label=$1 file=$2 goal=$3 ma mb r
    ma=$(awk '{ print $1 }' "$file" | median)
    mb=$(awk '{ print $2 }' "$file" | median)
    r=$(ratio "$file")
    printf '%s: %.2fx (medians %.2f ms against %.2f ms; %d pairs; %s)\n' "$label" "$r" \
        "$(awk -v v="$ma" 'BEGIN { print v / 1000 }')" "$(awk -v v="$mb" 'BEGIN { print v / 1000 }')" \
        "$(wc -l <"$file")" "$([[ $goal == - ]] && echo "no goal" || echo "goal within ${goal}x")"
    [[ $goal == - ]] || awk -v r="$r" -v g="$goal" 'BEGIN { exit !(r <= g) }'
}
