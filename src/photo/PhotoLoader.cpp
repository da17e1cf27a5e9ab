#include "PhotoLoader.h"

#include <QThread>

#include <atomic>

PhotoLoader::PhotoLoader(bool quantizeColour, TaskPool::ThreadStarter start, QObject* parent)
    : QObject(parent), startThread(std::move(start)) {
    request.quantizeColour = quantizeColour;
}

PhotoLoader::~PhotoLoader() {
    pool.reset();
}

void PhotoLoader::FitTo(QSize box, QSize deviceBox, PhotoCache::FitRule fit) {
    Q_ASSERT(QThread::currentThread() == thread());
    request.box = box;
    request.deviceBox = deviceBox;
    request.fit = std::move(fit);
    // A party's photos all kept on a large screen too, up to a point.
    cache.SetBudget(PhotoCache::BudgetFor(deviceBox, kPhotosKept));
}

void PhotoLoader::Open() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!pool)
        pool = std::make_unique<TaskPool>("photo decode", TaskPool::CoreCount(), TaskPool::Priority::Background,
                                          TaskPool::AtClose::DropWaiting, startThread);
}

int PhotoLoader::Depth() const {
    // One photo in the making on every thread, and one ready to go.
    return (pool ? pool->Threads() : 1) + 1;
}

PhotoSource::Cancel PhotoLoader::Load(const QByteArray& path, Delivery done) {
    Q_ASSERT(QThread::currentThread() == thread());
    Q_ASSERT(pool);
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    pool->Run([this, cancelled, path, request = request, done = std::move(done)] {
        // A photo dropped before its turn on the pool is never made.
        if (*cancelled)
            return;
        LoadOutcome outcome = cache.Get(path, request);
        TaskPool::Reply(this, [cancelled, done, outcome = std::move(outcome)] {
            if (!*cancelled)
                done(outcome);
        });
    });
    return [cancelled] { *cancelled = true; };
}
