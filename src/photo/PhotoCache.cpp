#include "PhotoCache.h"

#include "JpegDecoder.h"
#include "PhotoFile.h"

#include <algorithm>

LoadOutcome PhotoCache::Get(const QByteArray& path, const Request& request) {
    // Looked at before the read, so that a file replaced meanwhile is kept
    // under an older identity at worst: the next showing reads it again.
    const std::optional<FileIdentity> identity = FileIdentity::Of(path);
    if (identity) {
        if (std::optional<LoadOutcome> kept = Find(path, *identity, request))
            return *kept;
    }
    LoadOutcome outcome = LoadPhoto(path, request);
    if (identity && outcome.photo)
        Keep(path, *identity, request, outcome);
    return outcome;
}

LoadOutcome PhotoCache::LoadPhoto(const QByteArray& path, const Request& request) {
    const PhotoFile::Contents file = PhotoFile::Read(path);
    if (!file.failure.isEmpty())
        return LoadOutcome::Ending(file.failure);
    JpegDecoder jpeg(file.data);
    // An empty file has no header, and fails in the decode instead.
    if (!file.data.isEmpty()) {
        if (const QString failure = jpeg.ReadHeader(); !failure.isEmpty())
            return LoadOutcome::Ending(failure);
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
    return {kind, std::move(photo), std::move(result.error)};
}

std::optional<LoadOutcome> PhotoCache::Find(const QByteArray& path, const FileIdentity& identity,
                                            const Request& request) {
    std::lock_guard lock(mutex);
    const auto entry = entries.find(path);
    if (entry == entries.end())
        return std::nullopt;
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
