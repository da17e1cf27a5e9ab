// libFuzzer target: the bytes of a photo file through what a shown photo
// goes through: the load's header parse, then the first drawing's decode
// (both as on a true-colour display and as on a palette display).

#include "photo/JpegDecoder.h"
#include "photo/Photo.h"
#include "photo/PhotoFile.h"
#include "widgets/Failure.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::shared_ptr<const Photo> photo;
    try {
        photo = PhotoFile::FromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const Failure&) {
        return 0;  // a load failure, reported to the draw worker
    }
    // Huge frames are refused or merely slow to fill; tests cover them.
    // Here the time goes to the decoder's logic.
    if (qint64(photo->width) * photo->height > 2048 * 2048)
        return 0;
    const JpegDecoder::Result result = JpegDecoder::Decode(photo->data, size % 2 == 1);
    if (!result.image.isNull() && result.image.size() != QSize(photo->width, photo->height))
        __builtin_trap();  // the decoded image must have the size the load reported
    return 0;
}
