#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the whole suite, the
# desktop entry and metainfo validators, the Debian package (built, installed
# and run), a minute of fuzzing, the threaded tests under ThreadSanitizer, and
# the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
# Each stage ends with a line saying how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."

# stage NAME COMMAND...: runs the command and says how long it took.
stage() {
    local name=$1 start=$SECONDS
    shift
    "$@"
    echo "test: $name took $((SECONDS - start)) s"
}

# suite BUILD_DIR JOBS [VARIABLE=VALUE...]: the whole suite, JOBS tests at
# a time. The end-to-end tests, each on a virtual display of its own, spend
# much of their time waiting for the program, so more of them run than
# there are cores.
suite() {
    local build_dir=$1 jobs=$2
    shift 2
    (cd "$build_dir" && env "$@" ctest --output-on-failure -j"$jobs")
}

stage install bash scripts/install-deps.sh

# The suite runs the program as the package ships it, a Release build, so
# that the package is made from the build the suite has just tested.
stage build bash scripts/build.sh -DCMAKE_BUILD_TYPE=Release -DRAFFLE_BUILD_TESTS=ON -DRAFFLE_BUILD_BENCHMARKS=ON
stage suite suite build $(($(nproc) + 2))

# The desktop entry and the metainfo, as they are installed.
stage validators bash -c 'desktop-file-validate packaging/com.example.PhotoRaffle.desktop &&
    appstreamcli validate --no-net packaging/com.example.PhotoRaffle.metainfo.xml'

# The Debian package: made from the build above, checked, installed, and run once.
stage package env BUILD_DIR=build bash scripts/package.sh

# Fuzzing and the suite under AddressSanitizer and UndefinedBehaviorSanitizer
# share one build: the fuzz targets need the sanitizers' coverage hooks as
# well, which the suite does not mind.
stage "sanitizer build" env BUILD_DIR=build-asan bash scripts/build.sh -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DRAFFLE_SANITIZE=fuzzer-no-link,address,undefined -DRAFFLE_BUILD_FUZZERS=ON \
    -DRAFFLE_BUILD_TESTS=ON -DRAFFLE_BUILD_BENCHMARKS=OFF

# A minute of fuzzing: the photo loader and decoder, and the record reader.
stage fuzzing env BUILD_DIR=build-asan bash scripts/fuzz.sh 60

# Memory and undefined behaviour: the whole suite, the real executable included.
# Fewer at a time: each test costs the processors more here.
stage "sanitizer suite" suite build-asan $(($(nproc) + 1)) ASAN_OPTIONS=detect_stack_use_after_return=1 \
    UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"

# Threads: the draw tests, clean under ThreadSanitizer; only they are built.
stage "thread build" env BUILD_DIR=build-tsan BUILD_TARGETS=thread-tests bash scripts/build.sh -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DRAFFLE_SANITIZE=thread -DRAFFLE_BUILD_BENCHMARKS=OFF
# Qt is not built with ThreadSanitizer: its own thread pool (parallel fills
# while painting) and its futex-based locks are invisible to it, so races are
# looked for in our code only; nothing of ours is suppressed.
stage "thread tests" bash -c 'cd build-tsan &&
    TSAN_OPTIONS="halt_on_error=1 ignore_noninstrumented_modules=1 second_deadlock_stack=1" \
    ctest --output-on-failure -L threads'
