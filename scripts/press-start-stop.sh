#!/usr/bin/env bash
# On the current display: starts the raffle in FOLDER, presses Start and,
# a second later, Stop, saves a screenshot to SHOT and closes the window.
set -euo pipefail
folder=$1 shot=$2 x11=$(realpath "$3")
cd "$folder"
./photo-raffle 2>/dev/null &
pid=$!
window=$(timeout 20 xdotool search --sync --name '^墨枢照片自动抽奖$' | head -n 1)
sleep 0.5
# Focused, then typed into: with no window manager the focus is the pointer
# root, and "key --window", which asks for the focus first, warns about that
# answer at every key.
xdotool windowfocus --sync "$window"
xdotool key space
sleep 1
xdotool key space
sleep 0.5
"$x11" grab "$shot"
"$x11" close "$window"
wait "$pid"
