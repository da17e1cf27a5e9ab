#!/usr/bin/env bash
# Builds and runs the benchmarks, each against its baseline in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh -DRAFFLE_BUILD_BENCHMARKS=ON
build/bench/bench_roster
build/bench/bench_photobox
build/bench/bench_draw
