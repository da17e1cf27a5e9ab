/*
 * Fills the slots in order and marks each added index, so Contains matches a scan of the slots.
 */
#include "CycleHistory.h"

#include <algorithm>

CycleHistory::CycleHistory(int32_t candidateCount)
    : slotValues(size_t(candidateCount), -1), shown(size_t(candidateCount), false) {}

void CycleHistory::Add(int32_t index) {
    // Expects a free slot and an unshown index.
    slotValues[size_t(position)] = index;
    shown[size_t(index)] = true;
    ++position;
}

void CycleHistory::Reset() {
    std::fill(slotValues.begin(), slotValues.end(), -1);
    std::fill(shown.begin(), shown.end(), false);
    position = 0;
}
