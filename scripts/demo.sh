#!/usr/bin/env bash
# Installs what is missing, builds, makes a demo folder of generated
# participant photos with a copy of the raffle in it, and starts the raffle
# there. Without a display it runs under a virtual one, presses Start and
# Stop once, saves a screenshot and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh

# Qt warns at every start without a runtime folder, which a root shell
# outside a desktop session lacks.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
    trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

demo=${DEMO_DIR:-$PWD/demo}
rm -rf "$demo"
build/make-demo-photos "$demo" 36
cp build/photo-raffle "$demo/"

if [ -n "${DISPLAY:-}" ]; then
    cd "$demo" && ./photo-raffle
    exit
fi

shot="$demo/screenshot.png"
xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" bash scripts/press-start-stop.sh "$demo" "$shot" build/raffle-x11
echo "screenshot: $shot"
