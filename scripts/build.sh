#!/usr/bin/env bash
# Configures and builds photo-raffle into BUILD_DIR (default: build); the
# arguments go to CMake. BUILD_TARGETS: the targets to build, separated by
# spaces, instead of all of them.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
# Ninja for a new build: it starts the next compile as soon as one ends,
# where make waits on each target's own steps.
generator=()
[ -f "$build_dir/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S . -B "$build_dir" "${generator[@]}" "$@" >/dev/null
targets=()
for target in ${BUILD_TARGETS:-}; do
    targets+=(--target "$target")
done
cmake --build "$build_dir" -j"$(nproc)" "${targets[@]}"
