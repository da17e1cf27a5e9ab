#!/usr/bin/env bash
# Runs a Qt Test executable's test functions except the ones named (alone,
# or by one of their rows, FUNCTION:ROW), which CTest runs as tests of their
# own, side by side with the rest:
#
#     bash tests/run-all-but.sh TEST_EXECUTABLE FUNCTION...
#
# The functions are asked of the executable itself, so a new one runs here
# without being listed anywhere.
set -euo pipefail
executable=$1
shift
listed=$("$executable" -functions)
functions=()
while read -r function; do
    function=${function%"()"}
    skip=
    for alone in "$@"; do
        [ "$function" = "${alone%%:*}" ] && skip=1
    done
    [ -n "$skip" ] || functions+=("$function")
done <<<"$listed"
for alone in "$@"; do
    grep -qxF "${alone%%:*}()" <<<"$listed" || { echo "run-all-but: $executable has no $alone" >&2; exit 1; }
done
exec "$executable" "${functions[@]}"
