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

# A free display number: the first without a lock file. -noreset keeps the server as it
# is when a client leaves, so that the next run connects to a settled server.
display=99
while [[ -e /tmp/.X${display}-lock ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
    [[ -e /tmp/.X11-unix/X$display ]] && break
    sleep 0.1
done
export DISPLAY=":$display" SDL_AUDIODRIVER=dummy
