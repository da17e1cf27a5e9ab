#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <vector>

class JpegDecompressor;

// Decodes a photo, once, for its first drawing: floating-point inverse DCT,
// fancy upsampling, block smoothing, no buffered image. Colour photos become
// 24-bit RGB; grayscale photos (and, on palette displays, colour ones too)
// are quantised to 236 levels with Floyd-Steinberg dithering into an 8-bit
// image with libjpeg's colour map. CMYK and YCCK photos are converted to
// RGB. The image comes out upright, turned by the photo's Exif orientation.
class JpegDecoder {
public:
    struct Result {
        QImage image;   // null when the failure came before the size was known
        QString error;  // empty on success
    };

    // At full size when minimumSize is empty. Otherwise at the smallest of
    // libjpeg's scales 1/8, 2/8 ... 7/8 whose upright image is at least
    // minimumSize both ways, or at full size when none of them is: a photo
    // that will be stretched over the box needs no more pixels than the box.
    static Result Decode(const QByteArray& data, bool quantizeColour, QSize minimumSize = QSize());

    // Bigger images are refused instead of allocated; judged on the full
    // size, whatever the scale, so that an absurd header fails at once.
    static constexpr qint64 kMaxImageBytes = qint64(1) << 30;

private:
    enum class Outcome { Done, LibraryError, TooLarge };

    struct Request {
        bool quantizeColour = false;
        QSize minimumSize;
        int orientation = 1;
    };

    static Outcome Run(JpegDecompressor& jpeg, const QByteArray& data, const Request& request, QImage& image,
                       std::vector<unsigned char>& scratch);
    static void Configure(JpegDecompressor& jpeg, bool quantizeColour);
    static void ChooseScale(JpegDecompressor& jpeg, QSize minimumSize, int orientation);
    static QString TooLargeText(JpegDecompressor& jpeg);
    static bool Allocate(JpegDecompressor& jpeg, QImage& image);
    static void ConvertCmykRow(const unsigned char* cmyk, unsigned char* rgb, int width, bool inverted);
    static void WhitenFrom(QImage& image, int row);
};
