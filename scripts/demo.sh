#!/usr/bin/env bash
# Installs what is missing, builds the raffle and the demo's tools, makes a
# demo folder of generated participant photos and a plan of prizes, with a
# copy of the raffle in it, and starts the raffle there. Without a display
# it runs under a virtual one, presses Start and Stop once, saves a screenshot and prints
# its path. The build's output goes to build/demo-build.log, shown when the
# build fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

mkdir -p build
log=build/demo-build.log
# Release, as scripts/test.sh builds it, so that either reuses the other's build.
if ! BUILD_TARGETS="photo-raffle make-demo-photos raffle-x11" bash scripts/build.sh -DCMAKE_BUILD_TYPE=Release \
    >"$log" 2>&1; then
    cat "$log" >&2
    echo "demo: the build failed; its output is above and in $log" >&2
    exit 1
fi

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
# A small plan of prizes, drawn from the lowest up.
printf '奖项,名额,奖品\n三等奖,3,蓝牙音箱\n二等奖,2,平板电脑\n一等奖,1,笔记本电脑\n' >"$demo/prizes.csv"
cp build/photo-raffle "$demo/"

if [ -n "${DISPLAY:-}" ]; then
    cd "$demo" && ./photo-raffle
    exit
fi

shot="$demo/screenshot.png"
bash scripts/virtual-display.sh "-screen 0 1280x800x24 -dpi 96" \
    bash scripts/press-start-stop.sh "$demo" "$shot" build/raffle-x11
echo "screenshot: $shot"
