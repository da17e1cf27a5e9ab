#!/usr/bin/env bash
# Runs a command on a virtual X display of its own and returns its status:
#
#     bash scripts/virtual-display.sh "-screen 0 1280x800x24 -dpi 96" COMMAND ARGS...
#
# Xvfb picks a free display number itself and names it once it accepts
# clients, so that any number of these can start side by side; xvfb-run -a
# guesses a number first and two starting together can take the same one.
set -euo pipefail
options=$1
shift

dir=$(mktemp -d)
server=
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
mkfifo "$dir/display"
# -noreset: by default the server resets whenever its last client leaves,
# and a client that connects just then, a program starting as a short-lived
# xdotool ends, is turned away.
# shellcheck disable=SC2086 # the options are words for Xvfb
Xvfb -displayfd 3 -nolisten tcp -noreset $options 3>"$dir/display" 2>"$dir/server.log" &
server=$!
# The number comes when the server is ready; end of file if it failed.
number=
read -r -t 30 number <"$dir/display" || true
if [ -z "$number" ]; then
    echo "virtual-display: Xvfb did not start:" >&2
    cat "$dir/server.log" >&2
    exit 1
fi
status=0
DISPLAY=:$number "$@" || status=$?
exit "$status"
