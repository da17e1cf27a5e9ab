#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the whole suite, the
# desktop entry and metainfo validators, the Debian package (built, installed
# and run), a minute of fuzzing, the threaded tests under ThreadSanitizer, and
# the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

bash scripts/build.sh -DRAFFLE_BUILD_TESTS=ON -DRAFFLE_BUILD_BENCHMARKS=ON
(cd build && ctest --output-on-failure -j2)

# The desktop entry and the metainfo, as they are installed.
desktop-file-validate packaging/com.example.PhotoRaffle.desktop
appstreamcli validate --no-net packaging/com.example.PhotoRaffle.metainfo.xml

# The Debian package: built, checked, installed, and run once.
bash scripts/package.sh

# A minute of fuzzing: the photo loader and decoder, and the record reader.
bash scripts/fuzz.sh 60

# Threads: the draw tests, clean under ThreadSanitizer.
BUILD_DIR=build-tsan bash scripts/build.sh -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DRAFFLE_SANITIZE=thread -DRAFFLE_BUILD_BENCHMARKS=OFF
# Qt is not built with ThreadSanitizer: its own thread pool (parallel fills
# while painting) and its futex-based locks are invisible to it, so races are
# looked for in our code only; nothing of ours is suppressed.
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 ignore_noninstrumented_modules=1 second_deadlock_stack=1" \
    ctest --output-on-failure -L threads)

# Memory and undefined behaviour: the whole suite, the real executable included.
BUILD_DIR=build-asan bash scripts/build.sh -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DRAFFLE_SANITIZE=address,undefined -DRAFFLE_BUILD_BENCHMARKS=OFF
(cd build-asan && ASAN_OPTIONS="detect_stack_use_after_return=1" UBSAN_OPTIONS="print_stacktrace=1" \
    LSAN_OPTIONS="suppressions=$PWD/../tests/lsan.supp" ctest --output-on-failure -j2)
