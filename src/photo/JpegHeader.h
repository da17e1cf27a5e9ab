#pragma once

#include <QByteArray>
#include <QSize>

// Reads the frame size from a JPEG file's header in memory. No image data
// is decoded: libjpeg's header reader stops at the first scan.
class JpegHeader {
public:
    // Raises "JPEG error #%d" with libjpeg's message code.
    static QSize ReadSize(const QByteArray& data);
};
