#pragma once

#include "FileIdentity.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct ReadyPhoto;

// Photos made ready for the photo box, kept on disk for the next showing
// and the next start, one file each, so that a party of hundreds is not
// decoded again at every cycle: a file holds the picture's pixels as the
// box paints them, and is read into memory when the photo is shown, so
// that it costs no decode and no resize. A file is named after its key:
// the photo's path, its identity (inode, size, modification and change
// time), a hash of its first and last 64 KiB, and the box it was made for,
// so that a changed photo or another box never finds the old one, even a
// photo copied over with its size and times kept. The file also carries
// its key and a hash of its pixels, and a read checks both: a file that
// is not what its name says (another photo's kept file renamed over it,
// its pixels overwritten, cut short while read, a FIFO or a device in its
// place) is a miss, and goes. Only stretched photos in 32-bit colour are
// kept: the small ones cost nothing to make.
//
// The folder is bounded: past its budget the least recently shown files go.
// It also leaves room on its disk for everything else there, the raffle's
// own record among them: when a file would leave less than that free, the
// least recently shown go first to make room. When a file cannot be
// written (a read-only folder, a full disk, no room to make), the store
// says so once on stderr and turns itself off; the photos are then decoded
// for every showing, as if there were no store.
//
// Made on the window thread; Find, Has and Keep from any thread.
class ReadyPhotoStore {
public:
    // What a picture is made for.
    struct Key {
        QByteArray path;
        FileIdentity identity;
        QSize box;        // the box in its own pixels: decides the fit
        QSize deviceBox;  // the size of the picture
        bool quantizeColour = false;
        QByteArray sample;  // SampleOf the photo
    };

    // How much of the photo's head and of its tail the sample hashes.
    static constexpr qint64 kSampleBytes = 64 * 1024;
    // A hash of the first and last kSampleBytes of the photo at path, when
    // it is a regular file that still has identity; nothing otherwise.
    // Never blocks on a FIFO in the photo's place.
    static std::optional<QByteArray> SampleOf(const QByteArray& path, const FileIdentity& identity);

    static constexpr qint64 kBudgetBytes = qint64(4) << 30;
    // What the store leaves free on its disk.
    static constexpr qint64 kLeftFreeBytes = qint64(1) << 30;

    // The bytes that an ordinary user may still write on the disk that path
    // is on; negative when that cannot be told.
    using FreeSpace = std::function<qint64(const QString& path)>;
    static qint64 DiskFree(const QString& path);

    // folder is made on the first Keep.
    explicit ReadyPhotoStore(QString folder, qint64 budgetBytes = kBudgetBytes, FreeSpace freeSpace = DiskFree);
    ~ReadyPhotoStore();
    ReadyPhotoStore(const ReadyPhotoStore&) = delete;
    ReadyPhotoStore& operator=(const ReadyPhotoStore&) = delete;

    // $XDG_CACHE_HOME/photo-raffle, or ~/.cache/photo-raffle.
    static QString DefaultFolder();

    // The picture kept for key, its pixels read from the file; null when
    // none is kept, or the file is not the picture kept for key, whole
    // (then it goes).
    std::shared_ptr<const ReadyPhoto> Find(const Key& key);
    // Whether a picture is kept for key, without reading it.
    bool Has(const Key& key) const;
    // Keeps photo for key when it is of the kind kept; false when the
    // store is off or the write failed.
    bool Keep(const Key& key, const ReadyPhoto& photo);
    // Whether photo is of the kind kept for key.
    static bool Keeps(const Key& key, const ReadyPhoto& photo);

    bool On() const { return on; }
    QString Folder() const { return folder; }
    QString FileFor(const Key& key) const;

private:
    // SHA-1 of the key: the file's name, and its header's check.
    static QByteArray Digest(const Key& key);
    void TurnOff(const QString& why);
    // Takes the oldest files away until the folder is within its budget
    // and at least shortBy bytes under what it holds, and forgets
    // half-written ones of a run that ended early.
    void Clean(qint64 shortBy = 0);
    // Whether a file of bytes leaves the disk room enough, once the oldest
    // files have gone if need be.
    bool MakeRoom(qint64 bytes);

    const QString folder;
    const qint64 budget;
    const FreeSpace freeSpace;
    std::atomic<bool> on{true};
    std::mutex mutex;        // guards what follows
    bool folderMade = false;
    qint64 bytesWritten = 0;  // since the last cleaning: a cleaning is due when it passes the budget's tenth
};
