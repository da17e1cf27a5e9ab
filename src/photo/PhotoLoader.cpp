#include "PhotoLoader.h"

#include "JpegDecoder.h"
#include "PhotoFile.h"
#include "base/ThreadCheck.h"

#include <atomic>

PhotoLoader::PhotoLoader(bool quantizeColour, TaskPool::ThreadStarter start, QObject* parent)
    : QObject(parent), startThread(std::move(start)) {
    request.quantizeColour = quantizeColour;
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
    pool->RunThenReply(
        this,
        [this, cancelled, path, request = request] {
            // A photo dropped before its turn on the pool is never made.
            return *cancelled ? LoadOutcome() : LoadPhoto(path, request, &cache);
        },
        [cancelled, path, done = std::move(done)](const Result<LoadOutcome>& made) {
            if (*cancelled)
                return;
            done(made.Ok() ? made.Value() : LoadOutcome::Failed(path, made.Error()));
        });
    return [cancelled] { *cancelled = true; };
}

LoadOutcome PhotoLoader::LoadPhoto(const QByteArray& path, const PhotoCache::Request& request, PhotoCache* kept) {
    if (!kept)
        return MakeReady(path, request);
    // Looked at before the read, so that a file replaced meanwhile is kept
    // under an older identity at worst: the next showing reads it again.
    const std::optional<FileIdentity> identity = FileIdentity::Of(path);
    if (identity) {
        if (std::optional<LoadOutcome> outcome = kept->Find(path, *identity, request))
            return *outcome;
    }
    LoadOutcome outcome = MakeReady(path, request);
    if (identity && outcome.photo)
        kept->Keep(path, *identity, request, outcome);
    return outcome;
}

LoadOutcome PhotoLoader::MakeReady(const QByteArray& path, const PhotoCache::Request& request) {
    const PhotoFile::Contents file = PhotoFile::Read(path);
    if (!file.failure.isEmpty())
        return LoadOutcome::Ending({file.failure});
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
    // The form the window's painter scales from directly; in any other it
    // converts the whole picture at every paint.
    if (photo->image.format() == QImage::Format_RGB888)
        photo->image.convertTo(QImage::Format_RGB32);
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

