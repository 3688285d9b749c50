# Sourced by the benchmarks that run the window host (cpu_share.sh, window_memory.sh):
# checks that $build holds zkedit and zk_make_samples (programs.sh), makes $workdir, starts a virtual X
# server on a free display (DISPLAY is set, sound goes nowhere) and removes it all on
# exit, stopping the editor started as $app_pid. $name prefixes the messages.
. "$(dirname "${BASH_SOURCE[0]}")/programs.sh"
command -v Xvfb >/dev/null || { echo "$name: Xvfb is not installed" >&2; exit 2; }

workdir=$(mktemp -d)
xvfb_pid=""
app_pid=""
stop_app() {
    if [[ -n $app_pid ]]; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
        app_pid=""
    fi
}
cleanup() {
    stop_app
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$workdir"
}
trap cleanup EXIT

# The server picks a free display itself (-displayfd), so that benchmarks and tests run
# side by side never take the same one. -noreset keeps the server as it is when a client
# leaves, so that the next run connects to a settled server.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$workdir/display" >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $workdir/display ]] && break
    sleep 0.05
done
[[ -s $workdir/display ]] || { echo "$name: Xvfb did not start:" >&2; cat "$workdir/xvfb.log" >&2; exit 2; }
export DISPLAY=":$(head -n 1 "$workdir/display")" SDL_AUDIODRIVER=dummy
