/*
 * Keeps candidate indices in the order they were added and marks each one as shown; both arrays
 * are sized to the candidate count, and Reset clears them.
 */
#include "CycleHistory.h"

#include <algorithm>

CycleHistory::CycleHistory(int32_t candidateCount)
    : slots_(size_t(candidateCount), -1), shown_(size_t(candidateCount), false) {}

void CycleHistory::Add(int32_t index) {
    slots_[size_t(position_)] = index;
    shown_[size_t(index)] = true;
    ++position_;
}

void CycleHistory::Reset() {
    std::fill(slots_.begin(), slots_.end(), -1);
    std::fill(shown_.begin(), shown_.end(), false);
    position_ = 0;
}
