// Writes the fuzzer's seed corpus: small JPEGs of every kind a photo
// folder may hold.
//
//     make-fuzz-seeds FOLDER

#include "JpegWriter.h"

#include <QDir>
#include <QFile>
#include <QImage>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    QImage image(24, 16, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 10, y * 15, (x + y) * 6));
    const struct {
        const char* name;
        JpegWriter::Kind kind;
    } seeds[] = {{"colour.jpg", JpegWriter::Kind::Colour},
                 {"grayscale.jpg", JpegWriter::Kind::Grayscale},
                 {"progressive.jpg", JpegWriter::Kind::Progressive},
                 {"cmyk.jpg", JpegWriter::Kind::AdobeCmyk}};
    for (const auto& seed : seeds) {
        const QByteArray data = JpegWriter::Encode(image, seed.kind, 75);
        QFile file(folder + u'/' + QString::fromLatin1(seed.name));
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return 1;
        if (seed.kind == JpegWriter::Kind::Colour) {
            QFile cut(folder + QStringLiteral("/cut.jpg"));
            if (!cut.open(QIODevice::WriteOnly) || cut.write(data.left(data.size() / 2)) < 0)
                return 1;
        }
    }
    return 0;
}
