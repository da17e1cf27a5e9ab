#!/usr/bin/env bash
# Fuzzes the photo loader and decoder, and the winner record's reader, with
# libFuzzer for SECONDS in all (default 60), half each, the two side by
# side. New inputs collect in build-fuzz/corpus/photo and
# build-fuzz/corpus/record; a crash is written to build-fuzz/.
#
#     bash scripts/fuzz.sh 3600     a longer run
#
# BUILD_DIR: a build already configured for fuzzing (clang,
# -DRAFFLE_SANITIZE=fuzzer-no-link,... and -DRAFFLE_BUILD_FUZZERS=ON) to
# use instead; only the fuzz targets are built there.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
each=$(( seconds > 1 ? seconds / 2 : 1 ))
if [ -n "${BUILD_DIR:-}" ]; then
    build_dir=$BUILD_DIR
    cmake --build "$build_dir" -j"$(nproc)" --target fuzz_photo fuzz_record make-fuzz-seeds
else
    build_dir=build-fuzz
    BUILD_DIR=$build_dir bash scripts/build.sh -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DRAFFLE_SANITIZE=fuzzer-no-link,address,undefined -DRAFFLE_BUILD_FUZZERS=ON \
        -DRAFFLE_BUILD_TESTS=OFF -DRAFFLE_BUILD_BENCHMARKS=OFF
fi
cd "$build_dir"
mkdir -p corpus/photo corpus/record
fuzz/make-fuzz-seeds seeds/photo seeds/record
pids=()
for target in photo record; do
    LSAN_OPTIONS="suppressions=$PWD/../tests/lsan.supp" \
        "fuzz/fuzz_$target" -max_total_time="$each" -rss_limit_mb=4096 -print_final_stats=1 \
        "corpus/$target" "seeds/$target" >"fuzz-$target.log" 2>&1 &
    pids+=($!)
done
status=0
for i in 0 1; do
    target=$([ "$i" -eq 0 ] && echo photo || echo record)
    if wait "${pids[$i]}"; then
        echo "fuzz_$target: $(sed -n 's/^stat::number_of_executed_units: *//p' "fuzz-$target.log") inputs run, no crash"
    else
        status=1
        cat "fuzz-$target.log"
        echo "fuzz_$target failed: see $PWD/fuzz-$target.log" >&2
    fi
done
exit "$status"
