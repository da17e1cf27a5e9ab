#pragma once

#include "PhotoCache.h"
#include "PhotoSource.h"
#include "ReadyPhotoStore.h"
#include "base/TaskPool.h"

#include <QObject>
#include <QSize>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

// The photo source of the raffle: the photos are read, checked and decoded
// for the box on a pool of background threads, one per core, and kept in a
// cache while their files are unchanged, and on disk in a store of
// prepared pictures. While the window is open and no draw asks for photos,
// the pool prepares the party's photos for the store ahead of the first
// Start.
//
// Made, used and destroyed on the window thread; only the cache and the
// store are shared with the pool's jobs, and each job's outcome comes back
// in its reply, a failure it threw included.
class PhotoLoader : public QObject, public PhotoSource {
    Q_OBJECT
public:
    // quantizeColour: quantise colour photos as grey ones are (palette
    // displays). start makes the pool's threads.
    // storeFolder: where the prepared pictures are kept.
    explicit PhotoLoader(bool quantizeColour, TaskPool::ThreadStarter start = TaskPool::StartThread,
                         const QString& storeFolder = ReadyPhotoStore::DefaultFolder(), QObject* parent = nullptr);
    ~PhotoLoader() override;

    // The box the photos are made for, in its own pixels and in device
    // pixels, and the rule that decides whether a photo is stretched over it.
    void FitTo(QSize box, QSize deviceBox, PhotoCache::FitRule fit);

    // The photo files of the party, prepared for the store one after the
    // other while no draw runs: from now on, and again once no photo has
    // been asked for a while.
    void PrepareAhead(std::vector<QByteArray> paths);

    void Open() override;
    int Depth() const override;
    Cancel Load(const QByteArray& path, Delivery done) override;

    // Any thread. Reads the file, its header and orientation once each, and
    // decodes it upright at the size the request needs; through what kept
    // keeps, when given.
    static LoadOutcome LoadPhoto(const QByteArray& path, const PhotoCache::Request& request,
                                 PhotoCache* kept = nullptr, ReadyPhotoStore* store = nullptr);
    // Any thread. Makes the photo at path ready and keeps it in store,
    // unless it is kept there already.
    static void Prepare(const QByteArray& path, const PhotoCache::Request& request, ReadyPhotoStore& store);

    const ReadyPhotoStore& Store() const { return store; }

private:
    static constexpr int kPhotosKept = 32;
    static constexpr std::chrono::milliseconds kQuietBeforePreparing{1000};

    static LoadOutcome MakeReady(const QByteArray& path, const PhotoCache::Request& request);
    // Reads the photo's head and tail for the key; nothing when the photo
    // is no regular file or changed since identity.
    static std::optional<ReadyPhotoStore::Key> KeyFor(const QByteArray& path, const FileIdentity& identity,
                                                      const PhotoCache::Request& request);
    bool MakePool();
    void PrepareNext();

    const TaskPool::ThreadStarter startThread;
    PhotoCache::Request request;
    PhotoCache cache;
    ReadyPhotoStore store;
    std::vector<QByteArray> toPrepare;
    size_t nextToPrepare = 0;
    int preparing = 0;  // jobs on the pool
    // Set at every load, and cleared once a draw has asked for nothing for
    // a while: a photo in the making for the store would hold up the
    // draw's next ones behind it.
    std::atomic<bool> drawing = false;
    QTimer drawEnded;
    // Last: its destructor waits for the running jobs, which use the cache.
    std::unique_ptr<TaskPool> pool;
};
