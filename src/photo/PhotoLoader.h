#pragma once

#include "PhotoCache.h"
#include "PhotoSource.h"
#include "base/TaskPool.h"

#include <QObject>
#include <QSize>

#include <memory>

// The photo source of the raffle: the photos are read, checked and decoded
// for the box on a pool of background threads, one per core, and kept in a
// cache while their files are unchanged.
//
// Made, used and destroyed on the window thread; only the cache is shared
// with the pool's jobs, and each job's outcome comes back in its reply, a
// failure it threw included.
class PhotoLoader : public QObject, public PhotoSource {
    Q_OBJECT
public:
    // quantizeColour: quantise colour photos as grey ones are (palette
    // displays). start makes the pool's threads.
    explicit PhotoLoader(bool quantizeColour, TaskPool::ThreadStarter start = TaskPool::StartThread,
                         QObject* parent = nullptr);
    ~PhotoLoader() override;

    // The box the photos are made for, in its own pixels and in device
    // pixels, and the rule that decides whether a photo is stretched over it.
    void FitTo(QSize box, QSize deviceBox, PhotoCache::FitRule fit);

    void Open() override;
    int Depth() const override;
    Cancel Load(const QByteArray& path, Delivery done) override;

    // Any thread. Reads the file, its header and orientation once each, and
    // decodes it upright at the size the request needs; through what kept
    // keeps, when given.
    static LoadOutcome LoadPhoto(const QByteArray& path, const PhotoCache::Request& request,
                                 PhotoCache* kept = nullptr);

private:
    static constexpr int kPhotosKept = 32;

    static LoadOutcome MakeReady(const QByteArray& path, const PhotoCache::Request& request);

    const TaskPool::ThreadStarter startThread;
    PhotoCache::Request request;
    PhotoCache cache;
    // Last: its destructor waits for the running jobs, which use the cache.
    std::unique_ptr<TaskPool> pool;
};
