#include "DrawRandom.h"

#include <atomic>
#include <ctime>

namespace {

// One state for the process. Only one draw worker draws at a time (each
// waits for the one before it), so relaxed atomics are only there to make
// the hand-over between workers well defined.
std::atomic<uint32_t> g_state{0};

DrawClock::Counter g_counter;
DrawClock::TickCount g_tickCount;

}  // namespace

std::optional<uint64_t> DrawClock::ReadCounter() {
    if (g_counter)
        return g_counter();
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return std::nullopt;
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

uint32_t DrawClock::ReadTickCount() {
    if (g_tickCount)
        return g_tickCount();
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

void DrawClock::SetForTesting(Counter counter, TickCount tickCount) {
    g_counter = std::move(counter);
    g_tickCount = std::move(tickCount);
}

void DrawClock::Restore() {
    g_counter = {};
    g_tickCount = {};
}

uint32_t DrawClock::StateForTesting() {
    return g_state.load(std::memory_order_relaxed);
}

void DrawClock::SetStateForTesting(uint32_t state) {
    g_state.store(state, std::memory_order_relaxed);
}

void ReseedFromCounter() {
    const std::optional<uint64_t> counter = DrawClock::ReadCounter();
    g_state.store(counter ? uint32_t(*counter) : DrawClock::ReadTickCount(), std::memory_order_relaxed);
}

int32_t RandomBelow(int32_t range) {
    const uint32_t state = g_state.load(std::memory_order_relaxed) * 134775813u + 1u;
    g_state.store(state, std::memory_order_relaxed);
    return int32_t((uint64_t(uint32_t(range)) * state) >> 32);
}
