// The greeting banner, the credits, the link and the program's icon.

#include "TestFolder.h"
#include "desktop/Application.h"
#include "widgets/ErrorBox.h"
#include "widgets/PngView.h"
#include "widgets/TextLabel.h"
#include "window/RaffleWindow.h"

#include <QDesktopServices>
#include <QFile>
#include <QTest>

// Stands in for the browser. QDesktopServices calls open for each https link, and the test reads
// the list afterwards.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class BannerTest : public QObject {
    Q_OBJECT

private slots:
    void storedPicture();
    void bannerIsBlendedOntoTheFace();
    void noPngSupportLeavesThePlaceEmpty();
    void linkOpensItsAddressOnce();
    void iconSizes();

private:
    TestFolder folder;
};

// Checks the stored file by fixed offsets of the PNG format: the signature, the IHDR chunk type at
// 12, then bit depth, colour type and interlace inside IHDR.
void BannerTest::storedPicture() {
    QFile file(QStringLiteral(":/banner.png"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray png = file.readAll();
    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
    QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
    QCOMPARE(int(uchar(png[24])), 8);  // bits per channel
    QCOMPARE(int(uchar(png[25])), 6);  // colour type: RGBA
    QCOMPARE(int(uchar(png[28])), 0);  // not interlaced

    const QImage image = QImage::fromData(png).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(80, 80));
    int opaque = 0, partial = 0;
    QRect figure;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 80; ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) == 0)
                continue;
            // Every visible pixel must be the one red, so edges differ from the body only in
            // alpha.
            QCOMPARE(qRgb(qRed(p), qGreen(p), qBlue(p)), qRgb(207, 0, 3));
            (qAlpha(p) == 255 ? opaque : partial)++;
            // Grows into the bounding box of all non-transparent pixels. OR-ing into a null QRect
            // yields the other rectangle.
            figure |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY(opaque > 1000);
    QVERIFY(partial > 300);  // anti-aliased edges, outer and inner
    // Inclusive corners: the figure spans 67 by 60 pixels inside the 80x80 picture.
    QCOMPARE(figure, QRect(QPoint(7, 10), QPoint(73, 69)));
}

// The 80x80 picture is shown at 57x49 over the button face. Each pixel is counted as pure red,
// pure face, or a mix of the two.
void BannerTest::bannerIsBlendedOntoTheFace() {
    RaffleWindow form(folder.Path());
    QVERIFY(form.oxPicture->HasPicture());
    const QImage first = form.oxPicture->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(first.size(), QSize(57, 49));
    const QRgb face = form.palette().color(QPalette::Button).rgb();
    int red = 0, faceShown = 0, blended = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QRgb p = first.pixel(x, y);
            if (p == qRgb(207, 0, 3))
                ++red;
            else if (p == face)
                ++faceShown;
            else
                ++blended;
        }
    }
    QVERIFY(red > 300);
    QVERIFY(faceShown > 500);
    QVERIFY(blended > 100);  // bilinear filtering and soft edges
    // The picture's corner is transparent, so the face shows through there.
    QCOMPARE(first.pixel(0, 0), face);
    // The same at every repaint.
    QCOMPARE(form.oxPicture->grab().toImage().convertToFormat(QImage::Format_RGB32), first);
}

// PNG support is removed only for this block. The widget must paint nothing but the face colour,
// and no error box may appear.
void BannerTest::noPngSupportLeavesThePlaceEmpty() {
    QStringList boxes;
    {
        const auto presenter =
            ErrorBox::PresentElsewhere([&](const QString&, const QString& text) { boxes << text; });
        const auto noPng = PngView::WithoutPngSupport();
        RaffleWindow form(folder.Path());
        QVERIFY(!form.oxPicture->HasPicture());
        QImage image = form.oxPicture->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QImage face(image.size(), QImage::Format_RGB32);
        face.fill(form.palette().color(QPalette::Button));
        QCOMPARE(image, face);
    }
    // Checked after the block, so a box raised while the window or the presenter is destroyed
    // would count too.
    QVERIFY(boxes.isEmpty());
}

void BannerTest::linkOpensItsAddressOnce() {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    RaffleWindow form(folder.Path());
    // Clicking any part other than the link opens nothing, and none of those parts shows the hand
    // cursor.
    for (QWidget* other : {static_cast<QWidget*>(form.greetingStart), static_cast<QWidget*>(form.greetingEnd),
                           static_cast<QWidget*>(form.credits), static_cast<QWidget*>(form.oxPicture)}) {
        QTest::mouseClick(other, Qt::LeftButton);
        QCOMPARE(other->cursor().shape(), Qt::ArrowCursor);
    }
    QVERIFY(catcher.opened.isEmpty());
    QCOMPARE(form.makerLink->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(form.makerLink, Qt::LeftButton);
    // Exactly one open, of the link's own text taken as a URL. The text is also held to at most 21
    // characters.
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl(form.makerLink->Text())});
    QVERIFY(form.makerLink->Text().size() <= 21);
    // The handler points at catcher, which is destroyed when the test returns.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void BannerTest::iconSizes() {
    const QIcon icon = Application::Icon();
    // Exactly three sizes, and the 16-pixel picture has a transparent corner.
    QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32), QSize(48, 48)}));
    QCOMPARE(icon.pixmap(16, 16).toImage().pixelColor(0, 0).alpha(), 0);
}

QTEST_MAIN(BannerTest)
#include "tst_banner.moc"
