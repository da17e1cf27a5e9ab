#include "PhotoLoader.h"

#include "JpegDecoder.h"
#include "PhotoFile.h"
#include "base/ThreadCheck.h"

#include <atomic>

PhotoLoader::PhotoLoader(bool quantizeColour, TaskPool::ThreadStarter start, const QString& storeFolder,
                         QObject* parent)
    : QObject(parent), startThread(std::move(start)), store(storeFolder) {
    request.quantizeColour = quantizeColour;
    drawEnded.setSingleShot(true);
    drawEnded.setInterval(kQuietBeforePreparing);
    connect(&drawEnded, &QTimer::timeout, this, [this] {
        drawing = false;
        PrepareNext();
    });
}

PhotoLoader::~PhotoLoader() {
    pool.reset();
}

void PhotoLoader::FitTo(QSize box, QSize deviceBox, PhotoCache::FitRule fit) {
    CheckOnOwnThread(this, "PhotoLoader");
    request.box = box;
    request.deviceBox = deviceBox;
    request.fit = std::move(fit);
    // A party's photos all kept on a large screen too, up to a point.
    cache.SetBudget(PhotoCache::BudgetFor(deviceBox, kPhotosKept));
    // Prepared for the old box, they are of no use: from the first again.
    nextToPrepare = 0;
    PrepareNext();
}

void PhotoLoader::PrepareAhead(std::vector<QByteArray> paths) {
    CheckOnOwnThread(this, "PhotoLoader");
    toPrepare = std::move(paths);
    nextToPrepare = 0;
    // Without threads nothing is prepared: the Start says why.
    if (!toPrepare.empty() && MakePool())
        PrepareNext();
}

void PhotoLoader::PrepareNext() {
    // One job a thread, so that a Start's first load waits for one photo
    // at most.
    while (pool && store.On() && !drawing && preparing < pool->Threads() && nextToPrepare < toPrepare.size() &&
           !request.deviceBox.isEmpty()) {
        const QByteArray path = toPrepare[nextToPrepare++];
        ++preparing;
        pool->RunThenReply(
            this,
            [this, path, request = request] {
                // A draw came first: its photos are made as they come.
                if (drawing)
                    return false;
                Prepare(path, request, store);
                return true;
            },
            [this, path](const Result<bool>& made) {
                --preparing;
                if (made.Ok() && !made.Value())
                    toPrepare.push_back(path);
                PrepareNext();
            });
    }
}

bool PhotoLoader::MakePool() {
    if (!pool) {
        try {
            pool = std::make_unique<TaskPool>("photo decode", TaskPool::CoreCount(), TaskPool::Priority::Background,
                                              TaskPool::AtClose::DropWaiting, startThread);
        } catch (...) {
            return false;
        }
    }
    return true;
}

void PhotoLoader::Open() {
    CheckOnOwnThread(this, "PhotoLoader");
    if (!pool)
        pool = std::make_unique<TaskPool>("photo decode", TaskPool::CoreCount(), TaskPool::Priority::Background,
                                          TaskPool::AtClose::DropWaiting, startThread);
}

int PhotoLoader::Depth() const {
    // One photo in the making on every thread, and one ready to go.
    return (pool ? pool->Threads() : 1) + 1;
}

PhotoSource::Cancel PhotoLoader::Load(const QByteArray& path, Delivery done) {
    CheckOnOwnThread(this, "PhotoLoader");
    if (!pool)
        qFatal("PhotoLoader: a load before Open");
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    drawing = true;
    drawEnded.start();
    pool->RunThenReply(
        this,
        [this, cancelled, path, request = request] {
            // A photo dropped before its turn on the pool is never made.
            return *cancelled ? LoadOutcome() : LoadPhoto(path, request, &cache, &store);
        },
        [cancelled, path, done = std::move(done)](const Result<LoadOutcome>& made) {
            if (!*cancelled)
                done(made.Ok() ? made.Value() : LoadOutcome::Failed(path, made.Error()));
        });
    return [cancelled] { *cancelled = true; };
}

std::optional<ReadyPhotoStore::Key> PhotoLoader::KeyFor(const QByteArray& path, const FileIdentity& identity,
                                                        const PhotoCache::Request& request) {
    std::optional<QByteArray> sample = ReadyPhotoStore::SampleOf(path, identity);
    if (!sample)
        return std::nullopt;
    return ReadyPhotoStore::Key{path,          identity, request.box, request.deviceBox, request.quantizeColour,
                                std::move(*sample)};
}

LoadOutcome PhotoLoader::LoadPhoto(const QByteArray& path, const PhotoCache::Request& request, PhotoCache* kept,
                                   ReadyPhotoStore* store) {
    if (!kept && !store)
        return MakeReady(path, request);
    // Looked at before the read, so that a file replaced meanwhile is kept
    // under an older identity at worst: the next showing reads it again.
    const std::optional<FileIdentity> identity = FileIdentity::Of(path);
    if (!identity)
        return MakeReady(path, request);
    if (kept) {
        if (std::optional<LoadOutcome> outcome = kept->Find(path, *identity, request))
            return *outcome;
    }
    const std::optional<ReadyPhotoStore::Key> key =
        store && store->On() ? KeyFor(path, *identity, request) : std::nullopt;
    if (key) {
        if (auto photo = store->Find(*key)) {
            LoadOutcome outcome{LoadOutcome::Kind::Ready, std::move(photo), {}};
            if (kept)
                kept->Keep(path, *identity, request, outcome);
            return outcome;
        }
    }
    LoadOutcome outcome = MakeReady(path, request);
    if (outcome.photo && kept)
        kept->Keep(path, *identity, request, outcome);
    if (outcome.kind == LoadOutcome::Kind::Ready && key)
        store->Keep(*key, *outcome.photo);
    return outcome;
}

void PhotoLoader::Prepare(const QByteArray& path, const PhotoCache::Request& request, ReadyPhotoStore& store) {
    const std::optional<FileIdentity> identity = FileIdentity::Of(path);
    const std::optional<ReadyPhotoStore::Key> key = identity ? KeyFor(path, *identity, request) : std::nullopt;
    if (!key || store.Has(*key))
        return;
    const LoadOutcome outcome = MakeReady(path, request);
    if (outcome.kind == LoadOutcome::Kind::Ready)
        store.Keep(*key, *outcome.photo);
}

LoadOutcome PhotoLoader::MakeReady(const QByteArray& path, const PhotoCache::Request& request) {
    const PhotoFile::Contents file = PhotoFile::Read(path);
    if (!file.failure.isEmpty())
        return file.gone ? LoadOutcome::Ending({file.failure}) : LoadOutcome::PassingOver({file.failure});
    JpegDecoder jpeg(file.data);
    // An empty file has no header, and fails in the decode instead.
    if (!file.data.isEmpty()) {
        if (const QString failure = jpeg.ReadHeader(); !failure.isEmpty())
            return LoadOutcome::Ending({failure});
    }
    auto photo = std::make_shared<ReadyPhoto>();
    photo->path = path;
    photo->naturalSize = jpeg.UprightSize();
    photo->stretch = request.fit(photo->naturalSize.width(), photo->naturalSize.height(), request.box.width(),
                                 request.box.height());
    // A stretched photo is decoded only as large as the box needs, which
    // for a phone's photo is an eighth of its size each way.
    JpegDecoder::Result result = jpeg.Decode(request.quantizeColour, photo->stretch ? request.deviceBox : QSize());
    photo->image = std::move(result.image);
    // A stretched photo is brought to the box's own device pixels here,
    // rows and columns dropped as the painter would drop them, so that a
    // paint copies it as it is: on a large screen scaling at every paint
    // would hold up the window thread.
    if (photo->stretch && photo->image.format() == QImage::Format_RGB32 && !request.deviceBox.isEmpty() &&
        photo->image.size() != request.deviceBox)
        photo->image = photo->image.scaled(request.deviceBox, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const LoadOutcome::Kind kind = result.error.isEmpty() ? LoadOutcome::Kind::Ready : LoadOutcome::Kind::ReportOnce;
    return {kind, std::move(photo), {std::move(result.error)}};
}

