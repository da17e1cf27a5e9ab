// Gives every visible pixel of a rendered PNG the one red of the paper cut,
// keeping its coverage in the alpha channel, so that edges are that red
// made transparent rather than renderer rounding of it.
//
//     tint-png FILE.png

#include <QColor>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: tint-png FILE.png\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    QImage image = QImage(file).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return 1;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qAlpha(line[x]) ? qRgba(207, 0, 3, qAlpha(line[x])) : qRgba(0, 0, 0, 0);
    }
    return image.save(file, "PNG") ? 0 : 1;
}
