#!/usr/bin/env bash
# Installs what is missing, builds, makes a demo folder of generated
# participant photos with a copy of the raffle in it, and starts the raffle
# there. Without a display it runs under a virtual one, presses Start and
# Stop once, saves a screenshot and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh

demo=${DEMO_DIR:-$PWD/demo}
rm -rf "$demo"
build/make-demo-photos "$demo" 36
cp build/photo-raffle "$demo/"

if [ -n "${DISPLAY:-}" ]; then
    cd "$demo" && exec ./photo-raffle
fi

shot="$demo/screenshot.png"
xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" bash scripts/press-start-stop.sh "$demo" "$shot" build/raffle-x11
echo "screenshot: $shot"
