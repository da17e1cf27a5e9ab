#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the whole suite, the
# desktop entry and metainfo validators, the Debian package (built, installed
# and run), a minute of fuzzing, the threaded tests under ThreadSanitizer, and
# the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
# Each stage ends with a line saying how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."

mkdir -p build-logs

# cpu_seconds FILE: writes to FILE the processor time, user and system, of
# the shell's finished children, in seconds. `times` runs in this shell, not
# in a command substitution's, whose children would be none of them.
cpu_seconds() {
    times >"$1"
    awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] }
        printf "%.0f\n", t }' "$1" >"$1.seconds"
    mv "$1.seconds" "$1"
}
export -f cpu_seconds

# stage NAME COMMAND...: runs the command and says how long it took, on the
# clock and in processor time (more than the clock when it used several).
stage() {
    local name=$1 start=$SECONDS
    shift
    # In a subshell of its own, so that its processor time is its own and
    # not that of a build beside it which ended meanwhile.
    (
        status=0
        "$@" || status=$?
        cpu_seconds build-logs/stage.cpu
        echo "$status" >build-logs/stage.status
    )
    read -r status <build-logs/stage.status
    read -r cpu <build-logs/stage.cpu
    [ "$status" -eq 0 ] || exit "$status"
    echo "test: $name took $((SECONDS - start)) s, $cpu s of processor time"
}

# The builds after the first run beside stages that mostly wait (the suites
# wait for the program and the display far more than they compute), at a
# lower priority so that the tests beside them keep their pace. A build's
# output goes to build-logs/, shown if it fails.
# beside NAME COMMAND...: starts the command as such a stage, in a process
# group of its own, ended with the script.
# joined NAME: waits for it and says how long it took.
declare -A beside_pids
beside() {
    local name=$1
    shift
    # shellcheck disable=SC2016 # expanded by the inner shell
    setsid bash -c 'start=$SECONDS status=0
        nice -n 10 "${@:3}" >"$1" 2>&1 || status=$?
        cpu_seconds "$2.cpu"
        echo "$((SECONDS - start))" >"$2"
        exit "$status"' beside "build-logs/$name.log" "build-logs/$name.time" "$@" &
    beside_pids[$name]=$!
}
joined() {
    local name=$1 start=$SECONDS status=0 took cpu
    wait "${beside_pids[$name]}" || status=$?
    unset "beside_pids[$name]"
    if [ "$status" -ne 0 ]; then
        cat "build-logs/$name.log"
        echo "test: $name failed; its output is above and in build-logs/$name.log" >&2
        exit 1
    fi
    read -r took <"build-logs/$name.time"
    read -r cpu <"build-logs/$name.time.cpu"
    echo "test: $name took $took s beside the stages above, $cpu s of processor time; they waited $((SECONDS - start)) s more for it"
}
trap 'for pid in "${beside_pids[@]}"; do kill -- -"$pid" 2>/dev/null || true; done' EXIT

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

# Fuzzing and the suite under AddressSanitizer and UndefinedBehaviorSanitizer
# share one build: the fuzz targets need the sanitizers' coverage hooks as
# well, which the suite does not mind. Only what they run is built, beside
# the suite and the package.
beside "sanitizer build" env BUILD_DIR=build-asan BUILD_TARGETS="suite-tests fuzz_photo fuzz_record fuzz_prizeplan make-fuzz-seeds" \
    bash scripts/build.sh -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DRAFFLE_SANITIZE=fuzzer-no-link,address,undefined -DRAFFLE_BUILD_FUZZERS=ON \
    -DRAFFLE_BUILD_TESTS=ON -DRAFFLE_BUILD_BENCHMARKS=OFF

stage suite suite build $(($(nproc) + 2))

# The desktop entry and the metainfo, as they are installed.
stage validators bash -c 'desktop-file-validate packaging/com.example.PhotoRaffle.desktop &&
    appstreamcli validate --no-net packaging/com.example.PhotoRaffle.metainfo.xml'

# The Debian package: made from the build above, checked, installed, and run once.
stage package env BUILD_DIR=build bash scripts/package.sh

joined "sanitizer build"

# A minute of fuzzing: the photo loader and decoder, and the record reader.
stage fuzzing env BUILD_DIR=build-asan bash scripts/fuzz.sh 60

# Threads: the draw tests, clean under ThreadSanitizer; only they are built,
# beside the sanitizer suite.
beside "thread build" env BUILD_DIR=build-tsan BUILD_TARGETS=thread-tests bash scripts/build.sh \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DRAFFLE_SANITIZE=thread -DRAFFLE_BUILD_BENCHMARKS=OFF

# Memory and undefined behaviour: the whole suite, the real executable included,
# as many at a time as the plain suite: even here, each end-to-end test keeps
# about half a core busy, waiting for the program and the display the rest.
stage "sanitizer suite" suite build-asan $(($(nproc) + 2)) ASAN_OPTIONS=detect_stack_use_after_return=1 \
    UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"

joined "thread build"
# Qt is not built with ThreadSanitizer: its own thread pool (parallel fills
# while painting) and its futex-based locks are invisible to it, so races are
# looked for in our code only; nothing of ours is suppressed.
stage "thread tests" bash -c 'cd build-tsan &&
    TSAN_OPTIONS="halt_on_error=1 ignore_noninstrumented_modules=1 second_deadlock_stack=1" \
    ctest --output-on-failure -L threads'
