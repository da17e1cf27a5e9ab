/*
 * Reads the two clocks, seeds the generator from them, and steps it to draw an index below a
 * range; Below steps the state the last ReseedFromCounter set.
 */
#include "DrawRandom.h"

#include <ctime>

DrawRandom::DrawRandom(Counter counter, TickCount tickCount)
    : counter(std::move(counter)), tickCount(std::move(tickCount)) {}

std::optional<uint64_t> DrawRandom::ReadCounter() {
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return std::nullopt;
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

uint32_t DrawRandom::ReadTickCount() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

void DrawRandom::ReseedFromCounter() {
    const std::optional<uint64_t> reading = counter();
    // Only the counter's low 32 bits become the state.
    state = reading ? uint32_t(*reading) : tickCount();
}

int32_t DrawRandom::Below(int32_t range) {
    state = state * 134775813u + 1u;
    // Scales instead of taking a remainder: with range 10 and state 2^31, (10 × 2^31) >> 32 gives
    // 5.
    return int32_t((uint64_t(uint32_t(range)) * state) >> 32);
}
