#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

class JpegDecompressor;

// Decodes a photo at full size, once, for its first drawing:
// floating-point inverse DCT, fancy upsampling, block smoothing, no
// buffered image. Colour photos become 24-bit RGB; grayscale photos (and,
// on palette displays, colour ones too) are quantised to 236 levels with
// Floyd-Steinberg dithering into an 8-bit image with libjpeg's colour map.
// CMYK and YCCK photos are converted to RGB.
class JpegDecoder {
public:
    struct Result {
        QImage image;   // null when the failure came before the size was known
        QString error;  // empty on success
    };

    static Result Decode(const QByteArray& data, bool quantizeColour);

    // Bigger decoded images are refused instead of allocated.
    static constexpr qint64 kMaxImageBytes = qint64(1) << 30;

private:
    enum class Outcome { Done, LibraryError, TooLarge };

    static Outcome Run(JpegDecompressor& jpeg, const QByteArray& data, bool quantizeColour, QImage& image,
                       std::vector<unsigned char>& scratch);
    static void Configure(JpegDecompressor& jpeg, bool quantizeColour);
    static bool Allocate(JpegDecompressor& jpeg, QImage& image);
    static void ConvertCmykRow(const unsigned char* cmyk, unsigned char* rgb, int width, bool inverted);
    static void WhitenFrom(QImage& image, int row);
};
