#pragma once

#include <QByteArray>
#include <QImage>

// Writes JPEG files with libjpeg's compressor: the demo's photos and the
// fixtures of the tests and benchmarks (grayscale, progressive, CMYK).
class JpegWriter {
public:
    enum class Kind { Colour, Grayscale, Progressive, AdobeCmyk };

    static QByteArray Encode(const QImage& image, Kind kind = Kind::Colour, int quality = 90);
    static bool Write(const QString& path, const QImage& image, Kind kind = Kind::Colour, int quality = 90);
};
