#pragma once

#include "FileIdentity.h"
#include "LoadOutcome.h"

#include <QByteArray>
#include <QHash>
#include <QSize>

#include <functional>
#include <list>
#include <mutex>

// Keeps photos made ready for the photo box, each for the next showing of
// the same file while that file is unchanged (same inode, size and
// modification time) and the box is the same, within a fixed memory
// budget; the least recently used go first. Safe from any thread.
class PhotoCache {
public:
    // Decides Stretch for a photo of the given size in a box of the given size.
    using FitRule = std::function<bool(int photoWidth, int photoHeight, int boxWidth, int boxHeight)>;

    // What a photo is made for.
    struct Request {
        QSize box;        // the box in its own pixels, for the fit
        QSize deviceBox;  // the box in device pixels: a stretched photo is decoded to cover it
        bool quantizeColour = false;
        FitRule fit;
    };

    static constexpr qint64 kBudgetBytes = qint64(48) << 20;

    explicit PhotoCache(qint64 budgetBytes = kBudgetBytes) : budget(budgetBytes) {}

    // A budget that keeps at least count pictures made for a box of
    // deviceBox: larger than the default on a large screen.
    static qint64 BudgetFor(QSize deviceBox, int count);
    void SetBudget(qint64 budgetBytes);

    // The photo kept for the file at path, when it was made for request
    // from the file identity tells.
    std::optional<LoadOutcome> Find(const QByteArray& path, const FileIdentity& identity, const Request& request);
    void Keep(const QByteArray& path, const FileIdentity& identity, const Request& request, const LoadOutcome& outcome);

    qint64 BytesKept() const;

private:
    struct Entry {
        FileIdentity identity;
        QSize box;
        QSize deviceBox;
        bool quantizeColour = false;
        LoadOutcome outcome;
        std::list<QByteArray>::iterator use;
    };

    void Drop(QHash<QByteArray, Entry>::iterator entry);

    qint64 budget;
    mutable std::mutex mutex;
    QHash<QByteArray, Entry> entries;
    std::list<QByteArray> uses;  // most recently used first
    qint64 bytes = 0;
};
