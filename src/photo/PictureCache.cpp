#include "PictureCache.h"

#include "JpegDecoder.h"
#include "Photo.h"
#include "PhotoFile.h"

std::shared_ptr<const BoxPicture> PictureCache::Get(const QByteArray& path, const Request& request) {
    // Looked at before the read, so that a file replaced meanwhile is kept
    // under an older identity at worst: the next showing reads it again.
    const std::optional<FileIdentity> identity = FileIdentity::Of(path);
    if (identity) {
        if (std::shared_ptr<const BoxPicture> kept = Find(path, *identity, request))
            return kept;
    }
    std::shared_ptr<const BoxPicture> picture = Make(path, request);
    if (identity)
        Keep(path, *identity, request, picture);
    return picture;
}

std::shared_ptr<const BoxPicture> PictureCache::Make(const QByteArray& path, const Request& request) {
    const std::shared_ptr<const Photo> photo = PhotoFile::Load(path);
    auto picture = std::make_shared<BoxPicture>();
    picture->path = path;
    picture->naturalSize = QSize(photo->width, photo->height);
    picture->stretch = request.fit(photo->width, photo->height, request.box.width(), request.box.height());
    // A stretched photo is decoded only as large as the box needs, which
    // for a phone's photo is an eighth of its size each way.
    JpegDecoder::Result result =
        JpegDecoder::Decode(photo->data, request.quantizeColour, picture->stretch ? request.deviceBox : QSize());
    picture->image = std::move(result.image);
    picture->decodeError = std::move(result.error);
    // The form the window's painter scales from directly; in any other it
    // converts the whole picture at every paint.
    if (picture->image.format() == QImage::Format_RGB888)
        picture->image.convertTo(QImage::Format_RGB32);
    return picture;
}

std::shared_ptr<const BoxPicture> PictureCache::Find(const QByteArray& path, const FileIdentity& identity,
                                                     const Request& request) {
    std::lock_guard lock(mutex);
    const auto entry = entries.find(path);
    if (entry == entries.end())
        return nullptr;
    if (entry->identity != identity || entry->box != request.box || entry->deviceBox != request.deviceBox ||
        entry->quantizeColour != request.quantizeColour) {
        Drop(entry);
        return nullptr;
    }
    uses.splice(uses.begin(), uses, entry->use);
    return entry->picture;
}

void PictureCache::Keep(const QByteArray& path, const FileIdentity& identity, const Request& request,
                        std::shared_ptr<const BoxPicture> picture) {
    const qint64 size = picture->Bytes();
    if (size > budget)
        return;
    std::lock_guard lock(mutex);
    if (const auto old = entries.find(path); old != entries.end())
        Drop(old);
    while (bytes + size > budget && !uses.empty())
        Drop(entries.find(uses.back()));
    uses.push_front(path);
    entries.insert(path, Entry{identity, request.box, request.deviceBox, request.quantizeColour, std::move(picture),
                               uses.begin()});
    bytes += size;
}

void PictureCache::Drop(QHash<QByteArray, Entry>::iterator entry) {
    bytes -= entry->picture->Bytes();
    uses.erase(entry->use);
    entries.erase(entry);
}

qint64 PictureCache::BytesKept() const {
    std::lock_guard lock(mutex);
    return bytes;
}
