#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// The draw's random source: a 32-bit linear congruential generator whose
// state is reset from a fast counter before every single draw, so that each
// drawn index is a fixed function of the counter's low 32 bits and the range.
// Belongs to the thread that draws.
class DrawRandom {
public:
    // The fast counter; empty when it cannot be read.
    using Counter = std::function<std::optional<uint64_t>()>;
    // The slow one behind it.
    using TickCount = std::function<uint32_t()>;

    // By default the monotonic clock in nanoseconds, and a millisecond count
    // since boot when that fails.
    DrawRandom() : DrawRandom(ReadCounter) {}
    explicit DrawRandom(Counter counter, TickCount tickCount = ReadTickCount);

    // Sets the state from the counter, or from the tick count when it fails.
    void ReseedFromCounter();
    // Advances the state and returns (range * state) div 2^32, in 0 .. range-1
    // for every range of at least 1; a range of 0 yields 0.
    int32_t Below(int32_t range);
    uint32_t State() const { return state; }

    static std::optional<uint64_t> ReadCounter();
    static uint32_t ReadTickCount();

private:
    Counter counter;
    TickCount tickCount;
    uint32_t state = 0;
};
