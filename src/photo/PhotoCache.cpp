/*
 * Keeps ready photos per path in a hash plus a most-recent-first list, all under one mutex. Find
 * drops entries whose file identity, box, device box or quantising differ and moves hits to the
 * front; Keep and SetBudget evict from the back until the byte count fits the budget.
 */
#include "PhotoCache.h"

#include <algorithm>

std::optional<LoadOutcome> PhotoCache::Find(const QByteArray& path, const FileIdentity& identity,
                                            const Request& request) {
    std::lock_guard lock(mutex);
    const auto entry = entries.find(path);
    if (entry == entries.end())
        return std::nullopt;
    // A stale entry is dropped at once, so its bytes go back to the budget instead of waiting for
    // eviction.
    if (entry->identity != identity || entry->box != request.box || entry->deviceBox != request.deviceBox ||
        entry->quantizeColour != request.quantizeColour) {
        Drop(entry);
        return std::nullopt;
    }
    uses.splice(uses.begin(), uses, entry->use);
    return entry->outcome;
}

void PhotoCache::Keep(const QByteArray& path, const FileIdentity& identity, const Request& request,
                      const LoadOutcome& outcome) {
    const qint64 size = outcome.photo->Bytes();
    std::lock_guard lock(mutex);
    // A photo bigger than the whole budget is not kept, and nothing is evicted for it.
    if (size > budget)
        return;
    if (const auto old = entries.find(path); old != entries.end())
        Drop(old);
    while (bytes + size > budget && !uses.empty())
        Drop(entries.find(uses.back()));
    uses.push_front(path);
    entries.insert(path,
                   Entry{identity, request.box, request.deviceBox, request.quantizeColour, outcome, uses.begin()});
    bytes += size;
}

void PhotoCache::Drop(QHash<QByteArray, Entry>::iterator entry) {
    bytes -= entry->outcome.photo->Bytes();
    uses.erase(entry->use);
    entries.erase(entry);
}

qint64 PhotoCache::BudgetFor(QSize deviceBox, int count) {
    // For example, a 1920 x 1080 device box and count 8 give 8 * 1920 * 1080 * 4 = 66,355,200
    // bytes, above the 50,331,648 default, so that becomes the budget.
    return std::max(kBudgetBytes, qint64(count) * deviceBox.width() * deviceBox.height() * 4);
}

void PhotoCache::SetBudget(qint64 budgetBytes) {
    std::lock_guard lock(mutex);
    budget = budgetBytes;
    while (bytes > budget && !uses.empty())
        Drop(entries.find(uses.back()));
}

qint64 PhotoCache::BytesKept() const {
    std::lock_guard lock(mutex);
    return bytes;
}
