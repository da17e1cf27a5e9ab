#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// The orientation a camera records in a JPEG's Exif data (tag 0x0112), and
// turning a decoded image upright by it. Values as the tag defines them:
//
//     1 upright            5 transposed (mirrored along the main diagonal)
//     2 mirrored           6 to be turned 90 degrees clockwise
//     3 turned 180         7 transversed (mirrored along the other diagonal)
//     4 flipped            8 to be turned 90 degrees counter-clockwise
//
// The bytes are a participant's file: anything missing, damaged or out of
// range reads as 1, never as a failure.
class ExifOrientation {
public:
    static constexpr int kUpright = 1;

    // Walks the markers from the start of image up to the first scan and
    // reads IFD0 of the first APP1 segment that holds Exif data.
    static int Read(const QByteArray& jpeg);

    // 5 to 8 stand the stored image on its side.
    static bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }
    static QSize UprightSize(QSize stored, int orientation);

    // The image as it is meant to be seen, in the same format (an indexed
    // image keeps its colour table).
    static QImage Upright(const QImage& stored, int orientation);

private:
    static int ReadExif(const unsigned char* exif, qsizetype size);
};
