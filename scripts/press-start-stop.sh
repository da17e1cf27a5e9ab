#!/usr/bin/env bash
# On the current display: starts the raffle in FOLDER, presses Start and,
# a second later, Stop, saves a screenshot to SHOT once the winner is listed,
# and closes the window.
set -euo pipefail
folder=$1 shot=$2 x11=$(realpath "$3")
cd "$folder"
./photo-raffle 2>/dev/null &
pid=$!

# until SECONDS COMMAND...: runs the command every 50 ms until it succeeds,
# for at most that many seconds.
until_ok() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

window=
find_window() {
    window=$(xdotool search --onlyvisible --pid "$pid" --name '^墨枢照片自动抽奖$' 2>/dev/null | head -n 1)
    [ -n "$window" ]
}
until_ok 20 find_window || { echo "press-start-stop: no window" >&2; kill "$pid"; exit 1; }
# Focused, then typed into: with no window manager the focus is the pointer
# root, and "key --window", which asks for the focus first, warns about that
# answer at every key.
xdotool windowfocus --sync "$window"
xdotool key space
sleep 1  # the draw flips for a second
xdotool key space

# The winner is listed once the record on disk has it.
winner_listed() {
    [ -f winners.csv ] && [ "$(wc -l <winners.csv)" -ge 2 ]
}
until_ok 10 winner_listed || { echo "press-start-stop: no winner recorded" >&2; kill "$pid"; exit 1; }
sleep 0.2  # and the list has painted it
"$x11" grab "$shot"
"$x11" close "$window"
wait "$pid"
