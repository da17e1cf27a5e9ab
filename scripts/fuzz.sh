#!/usr/bin/env bash
# Fuzzes the photo loader and decoder, the winner record's reader and the
# prize plan's, with libFuzzer for SECONDS in all (default 60), a third
# each, the three side by side. New inputs collect in build-fuzz/corpus/photo,
# build-fuzz/corpus/record and build-fuzz/corpus/prizeplan; a crash is
# written to build-fuzz/.
#
#     bash scripts/fuzz.sh 3600     a longer run
#
# BUILD_DIR: a build already configured for fuzzing (clang,
# -DRAFFLE_SANITIZE=fuzzer-no-link,... and -DRAFFLE_BUILD_FUZZERS=ON) to
# use instead; only the fuzz targets are built there.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=(photo record prizeplan)
each=$(( seconds > ${#targets[@]} ? seconds / ${#targets[@]} : 1 ))
if [ -n "${BUILD_DIR:-}" ]; then
    build_dir=$BUILD_DIR
    cmake --build "$build_dir" -j"$(nproc)" --target fuzz_photo fuzz_record fuzz_prizeplan make-fuzz-seeds
else
    build_dir=build-fuzz
    BUILD_DIR=$build_dir bash scripts/build.sh -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DRAFFLE_SANITIZE=fuzzer-no-link,address,undefined -DRAFFLE_BUILD_FUZZERS=ON \
        -DRAFFLE_BUILD_TESTS=OFF -DRAFFLE_BUILD_BENCHMARKS=OFF
fi
cd "$build_dir"
mkdir -p corpus/photo corpus/record corpus/prizeplan
fuzz/make-fuzz-seeds seeds/photo seeds/record seeds/prizeplan
pids=()
for target in "${targets[@]}"; do
    LSAN_OPTIONS="suppressions=$PWD/../tests/lsan.supp" \
        "fuzz/fuzz_$target" -max_total_time="$each" -rss_limit_mb=4096 -print_final_stats=1 \
        "corpus/$target" "seeds/$target" >"fuzz-$target.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    if wait "${pids[$i]}"; then
        echo "fuzz_$target: $(sed -n 's/^stat::number_of_executed_units: *//p' "fuzz-$target.log") inputs run, no crash"
    else
        status=1
        cat "fuzz-$target.log"
        echo "fuzz_$target failed: see $PWD/fuzz-$target.log" >&2
    fi
done
exit "$status"
