#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class JpegDecompressor;

// Decodes a photo, once, for its first drawing: floating-point inverse DCT,
// fancy upsampling, block smoothing, no buffered image. Colour photos become
// 32-bit RGB (QImage::Format_RGB32); grayscale photos (and, on palette displays, colour ones too)
// are quantised to 236 levels with Floyd-Steinberg dithering into an 8-bit
// image with libjpeg's colour map. CMYK and YCCK photos are converted to
// RGB. The image comes out upright, turned by the photo's Exif orientation.
//
// One decoder per photo: its header and orientation are read once, and the
// decode goes on from there.
//
//     JpegDecoder jpeg(data);
//     if (const QString failure = jpeg.ReadHeader(); !failure.isEmpty()) ...
//     ... jpeg.UprightSize() ...
//     const JpegDecoder::Result result = jpeg.Decode(false, boxSize);
class JpegDecoder {
public:
    struct Result {
        QImage image;   // null when the failure came before the size was known
        QString error;  // empty on success
    };

    // data must outlive the decoder.
    explicit JpegDecoder(const QByteArray& data);
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // Reads the JPEG header and the Exif orientation; decodes nothing.
    // Returns the failure's text, "JPEG error #%d", or empty. A missing or
    // damaged orientation reads as upright, never as a failure.
    QString ReadHeader();
    int Orientation() const { return orientation; }
    // The frame size, sides swapped when the orientation stands the picture
    // on its side; 0 x 0 before the header is read.
    QSize UprightSize() const { return uprightSize; }

    // Once, after ReadHeader or without it. At full size when minimumSize is
    // empty. Otherwise at the smallest of libjpeg's scales 1/8, 2/8 ... 7/8
    // whose upright image is at least minimumSize both ways, or at full size
    // when none of them is: a photo that will be stretched over the box
    // needs no more pixels than the box.
    Result Decode(bool quantizeColour, QSize minimumSize = QSize());

    // Header and decode in one, for bytes at hand.
    static Result Decode(const QByteArray& data, bool quantizeColour, QSize minimumSize = QSize());

    // Bigger images are refused instead of allocated; judged on the full
    // size, whatever the scale, so that an absurd header fails at once.
    static constexpr qint64 kMaxImageBytes = qint64(1) << 30;

private:
    enum class Outcome { Done, LibraryError, TooLarge };

    static bool OpenAndReadHeader(JpegDecompressor& jpeg, const QByteArray& data);
    static Outcome Run(JpegDecompressor& jpeg, const QByteArray& data, bool headerRead, bool quantizeColour,
                       QSize minimumSize, int orientation, QImage& image, std::vector<unsigned char>& scratch);
    static void Configure(JpegDecompressor& jpeg, bool quantizeColour);
    static void ChooseScale(JpegDecompressor& jpeg, QSize minimumSize, int orientation);
    static QString TooLargeText(JpegDecompressor& jpeg);
    static bool Allocate(JpegDecompressor& jpeg, QImage& image);
    static void ConvertCmykRow(const unsigned char* cmyk, unsigned char* rgb32, int width, bool inverted);
    static void WhitenFrom(QImage& image, int row);

    const QByteArray& data;
    std::unique_ptr<JpegDecompressor> jpeg;
    bool headerRead = false;
    int orientation = 1;
    QSize uprightSize;
};
