#!/usr/bin/env bash
# Fuzzes the photo loader and decoder with libFuzzer for SECONDS (default 60).
# New inputs collect in build-fuzz/corpus; a crash is written to build-fuzz/.
#
#     bash scripts/fuzz.sh 3600     a longer run
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
BUILD_DIR=build-fuzz bash scripts/build.sh -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DRAFFLE_SANITIZE=fuzzer-no-link,address,undefined -DRAFFLE_BUILD_FUZZERS=ON \
    -DRAFFLE_BUILD_TESTS=OFF -DRAFFLE_BUILD_BENCHMARKS=OFF
mkdir -p build-fuzz/corpus build-fuzz/seeds
build-fuzz/fuzz/make-fuzz-seeds build-fuzz/seeds
cd build-fuzz
LSAN_OPTIONS="suppressions=$PWD/../tests/lsan.supp" \
    fuzz/fuzz_photo -max_total_time="$seconds" -rss_limit_mb=4096 -print_final_stats=1 corpus seeds
