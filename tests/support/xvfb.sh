# Sourced by the window tests (bash): start_x WIDTHxHEIGHT [DEPTH] starts a fresh X
# server (no window manager) of that screen, depth 24 unless told, ending the one this
# shell started before, and makes it DISPLAY; its pid is in xvfb_pid, its log and display
# number in $out. The server picks a free display itself (-displayfd), so that servers
# started side by side never take the same one.
xvfb_pid=${xvfb_pid:-}
start_x() {
    [[ -n $xvfb_pid ]] && { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; }
    local number=$out/display
    rm -f "$number"
    Xvfb -displayfd 3 -screen 0 "${1}x${2:-24}" -nolisten tcp 3>"$number" >"$out/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 200); do
        [[ -s $number ]] && break
        sleep 0.05
    done
    export DISPLAY=":$(head -n 1 "$number")"
}
