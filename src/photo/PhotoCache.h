#pragma once

#include "FileIdentity.h"
#include "LoadOutcome.h"

#include <QByteArray>
#include <QHash>
#include <QSize>

#include <functional>
#include <list>
#include <mutex>

// Makes photos ready for the photo box, and keeps each one made for the
// next showing of the same file while that file is unchanged (same inode,
// size and modification time), within a fixed memory budget; the least
// recently used go first. Every request looks at the file anew, so a deleted
// file fails and a replaced one is read again. Safe from any thread; the
// reading and decoding run on the caller's thread, outside the lock.
class PhotoCache {
public:
    // Decides Stretch for a photo of the given size in a box of the given size.
    using FitRule = std::function<bool(int photoWidth, int photoHeight, int boxWidth, int boxHeight)>;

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

    // Reads the file, its header and orientation once each, and decodes it
    // at the size the request needs.
    static LoadOutcome LoadPhoto(const QByteArray& path, const Request& request);
    // The same through what is kept.
    LoadOutcome Get(const QByteArray& path, const Request& request);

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

    std::optional<LoadOutcome> Find(const QByteArray& path, const FileIdentity& identity, const Request& request);
    void Keep(const QByteArray& path, const FileIdentity& identity, const Request& request, const LoadOutcome& outcome);
    void Drop(QHash<QByteArray, Entry>::iterator entry);

    qint64 budget;
    mutable std::mutex mutex;
    QHash<QByteArray, Entry> entries;
    std::list<QByteArray> uses;  // most recently used first
    qint64 bytes = 0;
};
