#!/usr/bin/env bash
# Builds and runs the benchmarks, each against its baseline in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh -DRAFFLE_BUILD_BENCHMARKS=ON
build/bench/bench_roster
# Interleaved repetitions: this is a VM, and the decodes are dominated by
# memory, whose speed drifts over a run.
build/bench/bench_photobox --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true
build/bench/bench_draw
