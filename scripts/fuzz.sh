#!/usr/bin/env bash
# Fuzzes the photo loader and decoder, then the winner record's reader, with
# libFuzzer for SECONDS in all (default 60), half each. New inputs collect in
# build-fuzz/corpus/photo and build-fuzz/corpus/record; a crash is written
# to build-fuzz/.
#
#     bash scripts/fuzz.sh 3600     a longer run
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
each=$(( seconds > 1 ? seconds / 2 : 1 ))
BUILD_DIR=build-fuzz bash scripts/build.sh -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DRAFFLE_SANITIZE=fuzzer-no-link,address,undefined -DRAFFLE_BUILD_FUZZERS=ON \
    -DRAFFLE_BUILD_TESTS=OFF -DRAFFLE_BUILD_BENCHMARKS=OFF
cd build-fuzz
mkdir -p corpus/photo corpus/record
fuzz/make-fuzz-seeds seeds/photo seeds/record
for target in photo record; do
    LSAN_OPTIONS="suppressions=$PWD/../tests/lsan.supp" \
        "fuzz/fuzz_$target" -max_total_time="$each" -rss_limit_mb=4096 -print_final_stats=1 \
        "corpus/$target" "seeds/$target"
done
