#include "ExifOrientation.h"

#include <QTransform>

#include <cstring>

namespace {

constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kStartOfScan = 0xDA;
constexpr unsigned char kApp1 = 0xE1;
constexpr unsigned char kTem = 0x01;
constexpr unsigned char kRst0 = 0xD0;
constexpr unsigned char kRst7 = 0xD7;

constexpr char kExifId[] = {'E', 'x', 'i', 'f', '\0', '\0'};
constexpr quint16 kOrientationTag = 0x0112;
constexpr quint16 kTypeShort = 3;
constexpr qsizetype kTiffHeaderSize = 8;
constexpr qsizetype kIfdEntrySize = 12;

// Reads TIFF numbers in the byte order the header names. The caller checks
// that what it reads lies inside the data.
struct TiffNumbers {
    const unsigned char* data;
    bool littleEndian;

    quint16 U16(qsizetype at) const {
        return littleEndian ? quint16(data[at] | data[at + 1] << 8) : quint16(data[at] << 8 | data[at + 1]);
    }
    quint32 U32(qsizetype at) const {
        return littleEndian ? quint32(U16(at)) | quint32(U16(at + 2)) << 16
                            : quint32(U16(at)) << 16 | quint32(U16(at + 2));
    }
};

}  // namespace

int ExifOrientation::Read(const QByteArray& jpeg) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const qsizetype size = jpeg.size();
    if (size < 2 || bytes[0] != kMarker || bytes[1] != kStartOfImage)
        return kUpright;
    qsizetype at = 2;
    while (at < size) {
        if (bytes[at] != kMarker)
            return kUpright;  // something other than a marker between segments
        // A marker may be preceded by any number of fill bytes.
        while (at < size && bytes[at] == kMarker)
            ++at;
        if (at >= size)
            return kUpright;
        const unsigned char marker = bytes[at++];
        if (marker == kStartOfScan || marker == kEndOfImage)
            return kUpright;  // Exif data never follows the image's data
        if (marker == kTem || (marker >= kRst0 && marker <= kRst7))
            continue;  // markers without a segment
        if (marker == 0 || marker == kStartOfImage || size - at < 2)
            return kUpright;
        const qsizetype length = qsizetype(bytes[at]) << 8 | bytes[at + 1];  // counts its own two bytes
        if (length < 2 || length > size - at)
            return kUpright;
        const qsizetype payload = length - 2;
        if (marker == kApp1 && payload >= qsizetype(sizeof kExifId) &&
            memcmp(bytes + at + 2, kExifId, sizeof kExifId) == 0)
            return ReadExif(bytes + at + 2 + sizeof kExifId, payload - qsizetype(sizeof kExifId));
        at += length;  // another APP1 (XMP, say) or any other segment
    }
    return kUpright;
}

// exif: the TIFF structure, size bytes long; its offsets count from its start.
int ExifOrientation::ReadExif(const unsigned char* exif, qsizetype size) {
    if (size < kTiffHeaderSize)
        return kUpright;
    TiffNumbers tiff{exif, false};
    if (memcmp(exif, "II*\0", 4) == 0)
        tiff.littleEndian = true;
    else if (memcmp(exif, "MM\0*", 4) != 0)
        return kUpright;

    const qsizetype ifd = tiff.U32(4);
    if (ifd > size - 2)
        return kUpright;
    const int entries = tiff.U16(ifd);
    qsizetype entry = ifd + 2;
    for (int i = 0; i < entries && size - entry >= kIfdEntrySize; ++i, entry += kIfdEntrySize) {
        if (tiff.U16(entry) != kOrientationTag)
            continue;
        if (tiff.U16(entry + 2) != kTypeShort || tiff.U32(entry + 4) != 1)
            return kUpright;
        // A single SHORT sits in the first two bytes of the value field.
        const int value = tiff.U16(entry + 8);
        return value >= 1 && value <= 8 ? value : kUpright;
    }
    return kUpright;
}

QSize ExifOrientation::UprightSize(QSize stored, int orientation) {
    return SwapsSides(orientation) ? stored.transposed() : stored;
}

QImage ExifOrientation::Upright(const QImage& stored, int orientation) {
    // Qt turns by exact quarter turns without resampling, keeping the
    // format and colour table; transposing is a turn and a mirror.
    switch (orientation) {
    case 2:
        return stored.mirrored(true, false);
    case 3:
        return stored.mirrored(true, true);
    case 4:
        return stored.mirrored(false, true);
    case 5:
        return stored.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return stored.transformed(QTransform().rotate(90));
    case 7:
        return stored.transformed(QTransform().rotate(270)).mirrored(true, false);
    case 8:
        return stored.transformed(QTransform().rotate(270));
    default:
        return stored;
    }
}
