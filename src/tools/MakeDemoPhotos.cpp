// Makes a folder of demo participants: a portrait-like card per fictional
// person, with the name on it, written as "<name>.JPG".
//
//     make-demo-photos FOLDER [COUNT]

#include "JpegWriter.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

const char* const kFamilyNames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴", "徐", "孙"};
const char* const kGivenNames[] = {"晓明", "雨桐", "子涵", "浩然", "思远", "欣怡", "俊杰", "梦琪",
                                   "宇航", "佳怡", "博文", "诗涵", "天佑", "若曦", "志强", "静怡"};

// Family i mod 12, given (i*7 + i/12) mod 16: i = 13 takes family 1 and given 92 mod 16 = 12.
// Names can repeat, which main resolves.
QString PersonName(int i) {
    const int families = int(std::size(kFamilyNames));
    const int givens = int(std::size(kGivenNames));
    return QString::fromUtf8(kFamilyNames[i % families]) + QString::fromUtf8(kGivenNames[(i * 7 + i / families) % givens]);
}

QImage Card(const QString& name, int i) {
    // Most cards are larger than the photo box and get stretched; every
    // fifth is small and shows at its natural size, centred.
    const bool small = i % 5 == 4;
    const QSize size = small ? QSize(150, 180) : QSize(360, 420);
    QImage card(size, QImage::Format_RGB888);
    QPainter p(&card);
    p.setRenderHint(QPainter::Antialiasing);
    // Hues step 47 degrees per person, wrapping at 360, so neighbouring cards differ in colour.
    const QColor background = QColor::fromHsv((i * 47) % 360, 70, 235);
    p.fillRect(card.rect(), background);

    // Every shape below is placed in fractions of the card's width and height, so small and large
    // cards share one layout.
    const double w = size.width(), h = size.height();
    const QColor clothes = QColor::fromHsv((i * 97 + 180) % 360, 150, 150);
    QPainterPath shoulders;
    shoulders.moveTo(w * 0.12, h * 0.86);
    shoulders.cubicTo(w * 0.15, h * 0.62, w * 0.85, h * 0.62, w * 0.88, h * 0.86);
    shoulders.closeSubpath();
    p.fillPath(shoulders, clothes);

    const QColor skin = QColor::fromHsv(25, 60 + (i * 13) % 50, 225 - (i * 17) % 60);
    const QColor hair = QColor::fromHsv(20, 80, 30 + (i * 23) % 70);
    p.setPen(Qt::NoPen);
    p.setBrush(hair);
    p.drawEllipse(QRectF(w * 0.30, h * 0.14, w * 0.40, h * 0.36));
    p.setBrush(skin);
    p.drawEllipse(QRectF(w * 0.33, h * 0.20, w * 0.34, h * 0.38));
    p.setBrush(QColor(40, 30, 30));
    p.drawEllipse(QPointF(w * 0.44, h * 0.37), w * 0.02, w * 0.02);
    p.drawEllipse(QPointF(w * 0.56, h * 0.37), w * 0.02, w * 0.02);
    p.setPen(QPen(QColor(150, 60, 60), w * 0.012));
    // Angles in sixteenths of a degree: from 200 degrees through 140 more, the ellipse's lower
    // arc, drawn as the mouth.
    p.drawArc(QRectF(w * 0.45, h * 0.44, w * 0.10, h * 0.05), 200 * 16, 140 * 16);

    // A white band over the bottom 14 percent carries the name, starting where the shoulders' path
    // ends.
    p.fillRect(QRectF(0, h * 0.86, w, h * 0.14), QColor(255, 255, 255));
    QFont font(QStringLiteral("AR PL UKai CN"));
    // 9 percent of the height: 37 px on a 420 px card, 16 px on a 180 px one.
    font.setPixelSize(int(h * 0.09));
    p.setFont(font);
    p.setPen(QColor(40, 40, 40));
    p.drawText(QRectF(0, h * 0.86, w, h * 0.14), Qt::AlignCenter, name);
    return card;
}

}  // namespace

int main(int argc, char** argv) {
    // Set before QGuiApplication is made, so the tool needs no display; the application is still
    // needed for QPainter to draw text.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: make-demo-photos FOLDER [COUNT]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // 36 without a count; atoi gives 0 for a count that is not a number, and then no photo is
    // written.
    const int count = argc > 2 ? atoi(argv[2]) : 36;
    if (!QDir().mkpath(folder)) {
        fprintf(stderr, "make-demo-photos: cannot make %s\n", argv[1]);
        return 1;
    }
    QStringList used;
    for (int i = 0; i < count; ++i) {
        QString name = PersonName(i);
        // A name already taken gets the same character appended until it is new, so no two files
        // share a name.
        while (used.contains(name))
            name += QString::fromUtf8("二");
        used.append(name);
        // Stops at the first file that cannot be written, with exit code 1, as for a folder that
        // cannot be made; 2 is for wrong usage.
        if (!JpegWriter::Write(folder + u'/' + name + QStringLiteral(".JPG"), Card(name, i))) {
            fprintf(stderr, "make-demo-photos: cannot write %s\n", qPrintable(name));
            return 1;
        }
    }
    printf("%d photos in %s\n", count, argv[1]);
    return 0;
}
