#pragma once

#include <QByteArray>
#include <QList>

// A JPEG whose frame header claims another size than its data holds.
inline QByteArray WithClaimedSize(QByteArray jpeg, int width, int height) {
    const qsizetype sof = jpeg.indexOf("\xff\xc0");
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xff);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xff);
    return jpeg;
}

// One IFD entry of Exif data. A SHORT value (type 3) is written into the
// first two bytes of the value field, anything else as a whole 32-bit value.
struct ExifEntry {
    quint16 tag;
    quint16 type;
    quint32 count;
    quint32 value;
};

constexpr quint16 kExifOrientationTag = 0x0112;
constexpr quint16 kExifShort = 3;
constexpr quint16 kExifLong = 4;

// The TIFF structure of Exif data: the header in either byte order, pointing
// at ifdOffset, then IFD0 with the entries, written at offset 8 whatever the
// header points at.
inline QByteArray ExifTiff(bool bigEndian, const QList<ExifEntry>& entries, quint32 ifdOffset = 8) {
    QByteArray tiff = bigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4);
    const auto put16 = [&](quint16 v) {
        tiff.append(char(bigEndian ? v >> 8 : v & 0xff));
        tiff.append(char(bigEndian ? v & 0xff : v >> 8));
    };
    const auto put32 = [&](quint32 v) {
        put16(quint16(bigEndian ? v >> 16 : v & 0xffff));
        put16(quint16(bigEndian ? v & 0xffff : v >> 16));
    };
    put32(ifdOffset);
    put16(quint16(entries.size()));
    for (const ExifEntry& entry : entries) {
        put16(entry.tag);
        put16(entry.type);
        put32(entry.count);
        if (entry.type == kExifShort) {
            put16(quint16(entry.value));
            put16(0);
        } else {
            put32(entry.value);
        }
    }
    put32(0);  // no further IFD
    return tiff;
}

// An APP1 segment with the payload, inserted right after the start of image.
inline QByteArray WithApp1(QByteArray jpeg, const QByteArray& payload) {
    const qsizetype length = payload.size() + 2;
    QByteArray segment("\xff\xe1", 2);
    segment.append(char(length >> 8));
    segment.append(char(length & 0xff));
    segment.append(payload);
    return jpeg.insert(2, segment);
}

inline QByteArray WithExif(const QByteArray& jpeg, const QByteArray& tiff) {
    return WithApp1(jpeg, QByteArray("Exif\0\0", 6) + tiff);
}

// A JPEG tagged with an Exif orientation, as a phone writes it.
inline QByteArray WithOrientation(const QByteArray& jpeg, int orientation, bool bigEndian = false) {
    return WithExif(jpeg, ExifTiff(bigEndian, {{kExifOrientationTag, kExifShort, 1, quint32(orientation)}}));
}
