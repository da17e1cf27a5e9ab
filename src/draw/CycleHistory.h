#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The indexes shown in the current cycle of a draw, in the order of showing,
// one slot per candidate (-1 for an empty slot). Beside the slots a bitmap
// answers "shown already?" in constant time, so that the last few indexes of
// a long cycle do not cost a scan of all the slots per draw; the answers are
// those of the scan.
class CycleHistory {
public:
    explicit CycleHistory(int32_t candidateCount);

    bool Full() const { return position >= int32_t(slotValues.size()); }
    bool Contains(int32_t index) const { return shown[std::size_t(index)]; }
    void Add(int32_t index);
    void Reset();

    int32_t Position() const { return position; }
    const std::vector<int32_t>& Slots() const { return slotValues; }

private:
    std::vector<int32_t> slotValues;
    std::vector<bool> shown;
    int32_t position = 0;
};
