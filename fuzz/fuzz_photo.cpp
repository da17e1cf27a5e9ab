// libFuzzer target: the bytes of a photo file through what a shown photo
// goes through: the Exif orientation, the load's header parse, then the
// first drawing's decode, at full size or for the box, as on a true-colour
// or a palette display.

#include "photo/ExifOrientation.h"
#include "photo/JpegDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const int orientation = ExifOrientation::Read(bytes);
    if (orientation < 1 || orientation > 8)
        __builtin_trap();

    JpegDecoder jpeg(bytes);
    if (!jpeg.ReadHeader().isEmpty())
        return 0;  // a load failure: it ends the draw
    if (jpeg.Orientation() != orientation)
        __builtin_trap();
    const QSize full = jpeg.UprightSize();
    // Huge frames are refused or merely slow to fill; tests cover them.
    // Here the time goes to the decoder's logic.
    if (qint64(full.width()) * full.height() > 2048 * 2048)
        return 0;

    // The input's own bytes choose the way it is decoded, so that the
    // fuzzer can steer it: a minimum small enough for the seeds' sizes to
    // meet every scale, or none.
    const bool palette = size % 2 == 1;
    const bool forBox = size % 4 >= 2 && size >= 2;
    const QSize minimum = forBox ? QSize(1 + data[size - 1] % 64, 1 + data[size - 2] % 64) : QSize();
    const JpegDecoder::Result result = jpeg.Decode(palette, minimum);
    if (result.image.isNull())
        return 0;
    const QSize decoded = result.image.size();
    // Full size is the size the load reported; a reduced one lies between
    // the minimum and that.
    if (!forBox && decoded != full)
        __builtin_trap();
    if (forBox && (decoded.width() > full.width() || decoded.height() > full.height() ||
                   (decoded != full && (decoded.width() < minimum.width() || decoded.height() < minimum.height()))))
        __builtin_trap();
    return 0;
}
