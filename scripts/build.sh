#!/usr/bin/env bash
# Configures and builds photo-raffle into BUILD_DIR (default: build); the
# arguments go to CMake. BUILD_TARGETS: the targets to build, separated by
# spaces, instead of all of them.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" "$@" >/dev/null
targets=()
for target in ${BUILD_TARGETS:-}; do
    targets+=(--target "$target")
done
cmake --build "$build_dir" -j"$(nproc)" "${targets[@]}"
