// Writes the fuzzer's seed corpus: small JPEGs of every kind a photo
// folder may hold, with and without Exif orientations in both byte orders.
//
//     make-fuzz-seeds FOLDER

#include "JpegFixtures.h"
#include "JpegWriter.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace {

bool Write(const QString& folder, const char* name, const QByteArray& data) {
    QFile file(folder + u'/' + QString::fromLatin1(name));
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    QImage image(24, 16, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 10, y * 15, (x + y) * 6));
    const QByteArray colour = JpegWriter::Encode(image, JpegWriter::Kind::Colour, 75);
    const QByteArray grayscale = JpegWriter::Encode(image, JpegWriter::Kind::Grayscale, 75);
    const QByteArray xmp = "http://ns.adobe.com/xap/1.0/" + QByteArray(1, '\0') + "<x:xmpmeta/>";
    const QByteArray camera = ExifTiff(true, {{0x010f, 2, 6, 0x32},
                                              {0x0110, 2, 9, 0x38},
                                              {kExifOrientationTag, kExifShort, 1, 5}}) +
                              QByteArray("Phone\0Model 12\0", 15);
    const struct {
        const char* name;
        QByteArray data;
    } seeds[] = {
        {"colour.jpg", colour},
        {"grayscale.jpg", grayscale},
        {"progressive.jpg", JpegWriter::Encode(image, JpegWriter::Kind::Progressive, 75)},
        {"cmyk.jpg", JpegWriter::Encode(image, JpegWriter::Kind::AdobeCmyk, 75)},
        {"cut.jpg", colour.left(colour.size() / 2)},
        {"exif-6-little-endian.jpg", WithOrientation(colour, 6)},
        {"exif-8-big-endian.jpg", WithOrientation(colour, 8, true)},
        {"exif-3-grayscale.jpg", WithOrientation(grayscale, 3)},
        {"exif-5-after-xmp.jpg", WithApp1(WithExif(colour, camera), xmp)},
    };
    for (const auto& seed : seeds)
        if (!Write(folder, seed.name, seed.data))
            return 1;
    return 0;
}
