#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// The draw's random source: a 32-bit linear congruential generator whose
// state is reset from a fast counter before every single draw, so that each
// drawn index is a fixed function of the counter's low 32 bits and the range.

// Sets the random state from the counter (the monotonic clock in
// nanoseconds), or from a millisecond count since boot when that fails.
void ReseedFromCounter();

// Advances the state and returns (range * state) div 2^32, in 0 .. range-1
// for every range of at least 1; a range of 0 yields 0.
int32_t RandomBelow(int32_t range);

// The clocks behind ReseedFromCounter. Tests script them; an empty counter
// reading stands for a failed read.
class DrawClock {
public:
    using Counter = std::function<std::optional<uint64_t>()>;
    using TickCount = std::function<uint32_t()>;

    static std::optional<uint64_t> ReadCounter();
    static uint32_t ReadTickCount();

    static void SetForTesting(Counter counter, TickCount tickCount = {});
    static void Restore();

    static uint32_t StateForTesting();
    static void SetStateForTesting(uint32_t state);
};
