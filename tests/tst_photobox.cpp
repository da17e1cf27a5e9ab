// The photo box: loading, fitting, decoding and drawing photos.

#include "JpegFixtures.h"
#include "JpegWriter.h"
#include "TestFolder.h"
#include "photo/BoxPicture.h"
#include "photo/JpegDecoder.h"
#include "photo/PhotoBox.h"
#include "widgets/ErrorBox.h"
#include "widgets/Failure.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

namespace {

// JPEG rounding moves flat colours by a few levels.
constexpr int kJpegTolerance = 8;

bool Near(QRgb a, QRgb b, int tolerance = kJpegTolerance) {
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

QImage Blocks(QSize size, int block, QColor a, QColor b) {
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, ((x / block + y / block) % 2) ? a : b);
    return image;
}

QImage Gradient(QSize size) {
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / (size.width() - 1), 128, 255 - x * 255 / (size.width() - 1)));
    return image;
}

}  // namespace

class PhotoBoxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void loadFailures_data();
    void loadFailures();
    void extensionsThatLoad_data();
    void extensionsThatLoad();
    void destinationRect_data();
    void destinationRect();
    void opaqueState_data();
    void opaqueState();

    void emptyBoxShowsTheWindowColour();
    void smallPhotoIsCentredUnscaled();
    void boxSizedPhotoFillsTheBox();
    void stretchedPhotoHasNoBlendedPixels();
    void smallPhotoAfterStretchedLeavesNoRemains();
    void grayscaleIs236DitheredLevels();
    void progressiveIsDrawnComplete();
    void cmykIsShownInItsColours();
    void paletteDisplayQuantisesColour();
    void decodeFailuresAreShownOnce_data();
    void decodeFailuresAreShownOnce();
    void truncatedPhotoIsShownWithoutReport();
    void loadingWhileDrawingIsSafe();
    void holdKeepsThePaintedPhoto();
    void keptPictureFollowsItsFile_data();
    void keptPictureFollowsItsFile();
    void keptPicturesStayWithinTheBudget();

private:
    QImage Render();
    QRgb Face() const { return box->palette().color(QPalette::Button).rgb(); }

    TestFolder folder;
    QWidget* window = nullptr;
    PhotoBox* box = nullptr;
    QStringList boxes;
};

void PhotoBoxTest::initTestCase() {
    ErrorBox::SetPresenterForTesting([this](const QString&, const QString& text) { boxes << text; });
}

void PhotoBoxTest::cleanupTestCase() {
    ErrorBox::SetPresenterForTesting({});
}

void PhotoBoxTest::init() {
    window = new QWidget;
    window->resize(688, 453);
    box = new PhotoBox(window, QRect(240, 128, 209, 193));
    boxes.clear();
}

void PhotoBoxTest::cleanup() {
    delete window;
    PhotoBox::SetPaletteDisplayForTesting(false);
}

QImage PhotoBoxTest::Render() {
    const QImage image = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QApplication::processEvents();  // error boxes come after the paint
    return image;
}

void PhotoBoxTest::loadFailures_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("message");  // %1: the path
    QTest::newRow("unknown extension") << QByteArray("photo.png") << "Unknown picture file extension (.png)";
    QTest::newRow("no extension") << QByteArray("photo") << "Unknown picture file extension (.)";
    QTest::newRow("missing file") << QByteArray("gone.JPG") << "Cannot open file \"%1\". No such file or directory";
    QTest::newRow("PNG named .JPG") << QByteArray("png.JPG") << "JPEG error #53";
    QTest::newRow("text named .JPG") << QByteArray("text.JPG") << "JPEG error #53";
    QTest::newRow("FIFO") << QByteArray("fifo.JPG") << "Cannot open file \"%1\". Not a regular file";
    QTest::newRow("folder") << QByteArray("folder.JPG") << "Cannot open file \"%1\". Not a regular file";
    QTest::newRow("link to /dev/zero") << QByteArray("zero.JPG") << "Cannot open file \"%1\". Not a regular file";
}

void PhotoBoxTest::loadFailures() {
    QFETCH(QByteArray, name);
    QFETCH(QString, message);
    QImage png(4, 4, QImage::Format_ARGB32);
    png.fill(Qt::red);
    QBuffer pngBytes;
    pngBytes.open(QIODevice::WriteOnly);
    png.save(&pngBytes, "PNG");
    folder.File("png.JPG", pngBytes.data());
    folder.File("text.JPG", "just some text");
    folder.Fifo("fifo.JPG");
    folder.Folder("folder.JPG");
    folder.Link("zero.JPG", "/dev/zero");
    box->LoadPhoto(folder.SolidPhoto("before.JPG", QSize(30, 20), Qt::green));

    const QByteArray path = folder.Path() + name;
    try {
        box->LoadPhoto(path);
        QFAIL("loaded");
    } catch (const Failure& failure) {
        QCOMPARE(failure.Message(), message.contains("%1") ? message.arg(QString::fromUtf8(path)) : message);
    }
    // The photo shown before stays.
    QCOMPARE(QSize(box->PhotoWidth(), box->PhotoHeight()), QSize(30, 20));
}

void PhotoBoxTest::extensionsThatLoad_data() {
    QTest::addColumn<QByteArray>("name");
    for (const char* name : {"a.jpg", "b.Jpg", "c.JPEG", "d.jpeg", "e.JPG"})
        QTest::newRow(name) << QByteArray(name);
}

void PhotoBoxTest::extensionsThatLoad() {
    QFETCH(QByteArray, name);
    box->LoadPhoto(folder.SolidPhoto(name, QSize(12, 34), Qt::blue));
    QCOMPARE(QSize(box->PhotoWidth(), box->PhotoHeight()), QSize(12, 34));
    QCOMPARE(box->CurrentState(), PhotoBox::State::Decoded);
}

void PhotoBoxTest::destinationRect_data() {
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<bool>("stretch");
    QTest::addColumn<QRect>("inBox");  // left, top - right, bottom as in the layout
    QTest::newRow("100x80") << QSize(100, 80) << false << QRect(QPoint(54, 56), QPoint(154, 136));
    QTest::newRow("209x193") << QSize(209, 193) << false << QRect(QPoint(0, 0), QPoint(209, 193));
    QTest::newRow("1x1") << QSize(1, 1) << false << QRect(QPoint(104, 96), QPoint(105, 97));
    QTest::newRow("0x0") << QSize(0, 0) << false << QRect(QPoint(104, 96), QPoint(104, 96));
    QTest::newRow("210x100") << QSize(210, 100) << true << QRect(QPoint(0, 0), QPoint(209, 193));
    QTest::newRow("640x480") << QSize(640, 480) << true << QRect(QPoint(0, 0), QPoint(209, 193));
}

void PhotoBoxTest::destinationRect() {
    QFETCH(QSize, photo);
    QFETCH(bool, stretch);
    QFETCH(QRect, inBox);
    const QRect rect = PhotoBox::DestinationRect(QSize(209, 193), photo, stretch);
    // QRect's right and bottom are inclusive; the table's are exclusive.
    QCOMPARE(QRect(rect.topLeft(), QPoint(rect.left() + rect.width(), rect.top() + rect.height())), inBox);
}

void PhotoBoxTest::opaqueState_data() {
    QTest::addColumn<QSize>("photo");  // empty: no photo
    QTest::addColumn<bool>("stretch");
    QTest::addColumn<bool>("opaque");
    QTest::newRow("no photo") << QSize() << true << false;
    QTest::newRow("smaller, natural size") << QSize(100, 80) << false << false;
    QTest::newRow("box size, natural size") << QSize(209, 193) << false << true;
    QTest::newRow("stretched") << QSize(210, 100) << true << true;
    QTest::newRow("small but stretched") << QSize(10, 10) << true << true;
}

void PhotoBoxTest::opaqueState() {
    QFETCH(QSize, photo);
    QFETCH(bool, stretch);
    QFETCH(bool, opaque);
    if (photo.isValid())
        box->LoadPhoto(folder.SolidPhoto("o.JPG", photo, Qt::gray));
    box->SetStretch(stretch);
    QCOMPARE(box->Opaque(), opaque);
}

void PhotoBoxTest::emptyBoxShowsTheWindowColour() {
    const QImage image = Render();
    QCOMPARE(image.pixel(0, 0), Face());
    QCOMPARE(image.pixel(104, 96), Face());
    QCOMPARE(image.pixel(208, 192), Face());
}

void PhotoBoxTest::smallPhotoIsCentredUnscaled() {
    box->LoadPhoto(folder.SolidPhoto("small.JPG", QSize(100, 80), QColor(0, 0, 255)),
                    [](int, int, int, int) { return false; });
    const QImage image = Render();
    const QRgb blue = qRgb(0, 0, 255);
    QVERIFY(Near(image.pixel(54, 56), blue));
    QVERIFY(Near(image.pixel(153, 135), blue));
    // Margins: 54 left, 55 right, 56 top, 57 bottom.
    QCOMPARE(image.pixel(53, 100), Face());
    QCOMPARE(image.pixel(154, 100), Face());
    QCOMPARE(image.pixel(100, 55), Face());
    QCOMPARE(image.pixel(100, 136), Face());
    QCOMPARE(image.pixel(208, 192), Face());
    QCOMPARE(box->CurrentState(), PhotoBox::State::Decoded);
}

void PhotoBoxTest::boxSizedPhotoFillsTheBox() {
    const QImage source = Gradient(QSize(209, 193));
    box->LoadPhoto(folder.Photo("full.JPG", source), [](int, int, int, int) { return false; });
    QVERIFY(box->Opaque());
    const QImage image = Render();
    for (const QPoint p : {QPoint(0, 0), QPoint(208, 0), QPoint(0, 192), QPoint(208, 192), QPoint(104, 96)})
        QVERIFY2(Near(image.pixel(p), source.pixel(p)), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
}

void PhotoBoxTest::stretchedPhotoHasNoBlendedPixels() {
    // 8-pixel blocks line up with JPEG's own blocks, so the decoded photo
    // holds only the two colours; any pixel in between would be a blend.
    box->LoadPhoto(folder.Photo("blocks.JPG", Blocks(QSize(640, 480), 8, Qt::black, Qt::white)),
                    [](int w, int h, int bw, int bh) { return w > bw || h > bh; });
    QVERIFY(box->Stretch());
    const QImage image = Render();
    int blended = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            blended += !Near(image.pixel(x, y), qRgb(0, 0, 0), 24) && !Near(image.pixel(x, y), qRgb(255, 255, 255), 24);
    QCOMPARE(blended, 0);
}

void PhotoBoxTest::smallPhotoAfterStretchedLeavesNoRemains() {
    box->LoadPhoto(folder.SolidPhoto("big.JPG", QSize(640, 480), Qt::red), [](int, int, int, int) { return true; });
    QVERIFY(Near(Render().pixel(0, 0), qRgb(255, 0, 0)));
    box->LoadPhoto(folder.SolidPhoto("little.JPG", QSize(20, 20), Qt::blue), [](int, int, int, int) { return false; });
    const QImage image = Render();
    QCOMPARE(image.pixel(0, 0), Face());
    QCOMPARE(image.pixel(208, 192), Face());
    QVERIFY(Near(image.pixel(104, 96), qRgb(0, 0, 255)));
}

void PhotoBoxTest::grayscaleIs236DitheredLevels() {
    QImage ramp(236 * 2, 16, QImage::Format_RGB888);
    for (int x = 0; x < ramp.width(); ++x)
        for (int y = 0; y < ramp.height(); ++y)
            ramp.setPixel(x, y, qRgb(x * 255 / (ramp.width() - 1), x * 255 / (ramp.width() - 1), x * 255 / (ramp.width() - 1)));
    const JpegDecoder::Result result = JpegDecoder::Decode(JpegWriter::Encode(ramp, JpegWriter::Kind::Grayscale), false);
    QVERIFY(result.error.isEmpty());
    QCOMPARE(result.image.format(), QImage::Format_Indexed8);
    QCOMPARE(result.image.colorCount(), 236);
    for (const QRgb entry : result.image.colorTable())
        QVERIFY(qRed(entry) == qGreen(entry) && qGreen(entry) == qBlue(entry));
    QCOMPARE(qRed(result.image.color(0)), 0);
    QCOMPARE(qRed(result.image.color(235)), 255);
    // Dithering: grey 6 lies between the levels 5 and 7 and comes out as a mix of both.
    QImage flat(64, 64, QImage::Format_RGB888);
    flat.fill(qRgb(6, 6, 6));
    const QImage mixed = JpegDecoder::Decode(JpegWriter::Encode(flat, JpegWriter::Kind::Grayscale, 100), false).image;
    QSet<int> levels;
    for (int y = 8; y < 56; ++y)
        for (int x = 8; x < 56; ++x)
            levels.insert(mixed.pixelIndex(x, y));
    QVERIFY(levels.size() >= 2);
}

void PhotoBoxTest::progressiveIsDrawnComplete() {
    const QImage source = Gradient(QSize(209, 193));
    box->LoadPhoto(folder.File("progressive.JPG", JpegWriter::Encode(source, JpegWriter::Kind::Progressive)),
                    [](int, int, int, int) { return false; });
    const QImage image = Render();
    QCOMPARE(box->CurrentState(), PhotoBox::State::Decoded);
    for (int y = 0; y < 193; y += 16)
        for (int x = 0; x < 209; x += 16)
            QVERIFY(Near(image.pixel(x, y), source.pixel(x, y)));
    QVERIFY(boxes.isEmpty());
}

void PhotoBoxTest::cmykIsShownInItsColours() {
    QImage stripes(209, 193, QImage::Format_RGB888);
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 160, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, colours[x * 4 / stripes.width()]);
    box->LoadPhoto(folder.File("cmyk.JPG", JpegWriter::Encode(stripes, JpegWriter::Kind::AdobeCmyk, 100)),
                    [](int, int, int, int) { return false; });
    const QImage image = Render();
    QVERIFY(boxes.isEmpty());
    for (int i = 0; i < 4; ++i) {
        const QPoint p(i * 52 + 26, 96);
        QVERIFY2(Near(image.pixel(p), colours[i], 12), qPrintable(QColor(image.pixel(p)).name()));
    }
}

void PhotoBoxTest::paletteDisplayQuantisesColour() {
    const QByteArray jpeg = JpegWriter::Encode(Gradient(QSize(100, 50)));
    const JpegDecoder::Result result = JpegDecoder::Decode(jpeg, true);
    QVERIFY(result.error.isEmpty());
    QCOMPARE(result.image.format(), QImage::Format_Indexed8);
    QVERIFY(result.image.colorCount() <= 236);
    QCOMPARE(JpegDecoder::Decode(jpeg, false).image.format(), QImage::Format_RGB888);
}

void PhotoBoxTest::decodeFailuresAreShownOnce_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty file") << QByteArray() << "JPEG error #42.";
    QTest::newRow("header claims 60000 x 60000")
        << WithClaimedSize(JpegWriter::Encode(Gradient(QSize(64, 64))), 60000, 60000)
        << "Out of memory: a photo of 60000 x 60000 pixels is too large to show.";
}

void PhotoBoxTest::decodeFailuresAreShownOnce() {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    box->LoadPhoto(folder.File("bad.JPG", content), [](int w, int h, int bw, int bh) { return w > bw || h > bh; });
    Render();
    QCOMPARE(boxes, QStringList{message});
    QCOMPARE(box->CurrentState(), PhotoBox::State::Failed);
    const QImage again = Render();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(again.pixel(104, 96), Face());  // nothing to draw
    // The same file coming round again, as in every cycle of a draw.
    box->LoadPhoto(folder.File("good.JPG", JpegWriter::Encode(Gradient(QSize(64, 64)))));
    Render();
    box->LoadPhoto(folder.Path() + "bad.JPG");
    Render();
    QCOMPARE(boxes.size(), 1);
}

void PhotoBoxTest::truncatedPhotoIsShownWithoutReport() {
    const QByteArray whole = JpegWriter::Encode(Gradient(QSize(200, 150)));
    box->LoadPhoto(folder.File("cut.JPG", whole.left(whole.size() / 2)), [](int, int, int, int) { return false; });
    QCOMPARE(QSize(box->PhotoWidth(), box->PhotoHeight()), QSize(200, 150));
    const QImage image = Render();
    QVERIFY(boxes.isEmpty());
    QCOMPARE(box->CurrentState(), PhotoBox::State::Decoded);
    QVERIFY(Near(image.pixel(4 + 10, 21 + 5), Gradient(QSize(200, 150)).pixel(10, 5)));
}

void PhotoBoxTest::loadingWhileDrawingIsSafe() {
    // A worker swaps photos and their fit while the window thread draws:
    // every drawing shows one photo with its own fit, never a mix.
    const QByteArray big = folder.SolidPhoto("big.JPG", QSize(400, 300), Qt::red);
    const QByteArray small = folder.SolidPhoto("small.JPG", QSize(20, 20), Qt::blue);
    const auto fit = [](int w, int h, int bw, int bh) { return w > bw || h > bh; };
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 300; ++i)
            box->LoadPhoto(i % 2 ? small : big, fit);
        done = true;
    });
    int frames = 0;
    while (!done) {
        const QImage image = Render();
        const QRgb corner = image.pixel(0, 0);
        const QRgb centre = image.pixel(104, 96);
        // Red stretched over the box, or blue in the middle with the window colour around it.
        QVERIFY((Near(corner, qRgb(255, 0, 0)) && Near(centre, qRgb(255, 0, 0))) ||
                (corner == Face() && Near(centre, qRgb(0, 0, 255))) || (corner == Face() && centre == Face()));
        ++frames;
    }
    worker.join();
    QVERIFY(frames > 0);
    QVERIFY(boxes.isEmpty());
}

void PhotoBoxTest::holdKeepsThePaintedPhoto() {
    const auto picture = [&](const char* name, QColor colour) {
        return box->Prepare(folder.SolidPhoto(name, QSize(300, 300), colour), [](int, int, int, int) { return true; });
    };
    QVERIFY(box->Show(picture("red.JPG", Qt::red), {7, 1}));
    Render();
    QCOMPARE(box->PaintedTag(), (PhotoBox::ShowTag{7, 1}));
    // A newer photo waits for its paint when the Stop is taken.
    QVERIFY(box->Show(picture("blue.JPG", Qt::blue), {7, 2}));
    QCOMPARE(box->Hold(7), (PhotoBox::ShowTag{7, 1}));
    QVERIFY(Near(Render().pixel(104, 96), qRgb(255, 0, 0)));
    // The held draw shows nothing more; the next draw does.
    QVERIFY(!box->Show(picture("green.JPG", Qt::green), {7, 3}));
    QVERIFY(Near(Render().pixel(104, 96), qRgb(255, 0, 0)));
    QVERIFY(box->Show(picture("green.JPG", Qt::green), {8, 0}));
    QVERIFY(Near(Render().pixel(104, 96), qRgb(0, 255, 0)));
    // Nothing of a draw painted yet: the box keeps what it painted before.
    QVERIFY(box->Show(picture("blue.JPG", Qt::blue), {9, 0}));
    QCOMPARE(box->Hold(9), (PhotoBox::ShowTag{8, 0}));
    QVERIFY(Near(Render().pixel(104, 96), qRgb(0, 255, 0)));
}

void PhotoBoxTest::keptPictureFollowsItsFile_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("outcome");  // "kept", "new" or a failure text
    QTest::newRow("unchanged") << "none" << "kept";
    QTest::newRow("replaced by another file") << "replace" << "new";
    QTest::newRow("rewritten in place") << "rewrite" << "new";
    QTest::newRow("deleted") << "delete" << "Cannot open file \"%1\". No such file or directory";
    QTest::newRow("emptied") << "empty" << "JPEG error #42";
}

void PhotoBoxTest::keptPictureFollowsItsFile() {
    QFETCH(QString, change);
    QFETCH(QString, outcome);
    const auto fit = [](int w, int h, int bw, int bh) { return w > bw || h > bh; };
    const QByteArray path = folder.SolidPhoto("p.JPG", QSize(400, 300), Qt::red);
    const std::shared_ptr<const BoxPicture> first = box->Prepare(path, fit);
    if (change == "replace") {
        const QByteArray other = folder.SolidPhoto("other.JPG", QSize(400, 300), Qt::blue);
        QCOMPARE(rename(other.constData(), path.constData()), 0);
    } else if (change == "rewrite") {
        // Same size, same inode: only the modification time tells.
        QFile file(QString::fromUtf8(path));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray data = file.readAll();
        QVERIFY(file.seek(0));
        file.write(data.replace(data.size() / 2, 1, QByteArray(1, char(data[data.size() / 2] ^ 0x55))));
        file.close();
        struct timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
        QCOMPARE(utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    } else if (change == "delete") {
        folder.Remove("p.JPG");
    } else if (change == "empty") {
        folder.File("p.JPG");
    }
    std::shared_ptr<const BoxPicture> second;
    try {
        second = box->Prepare(path, fit);
    } catch (const Failure& failure) {
        QCOMPARE(failure.Message(), outcome.arg(QString::fromUtf8(path)));
        return;
    }
    if (outcome == "kept")
        QCOMPARE(second, first);
    else if (outcome == "new")
        QVERIFY(second != first);
    else
        QCOMPARE(second->decodeError, outcome);
}

void PhotoBoxTest::keptPicturesStayWithinTheBudget() {
    PictureCache cache(3 << 20);
    const PictureCache::Request request{QSize(209, 193), QSize(209, 193), false, [](int, int, int, int) { return false; }};
    std::vector<std::shared_ptr<const BoxPicture>> made;
    for (int i = 0; i < 8; ++i) {
        const QByteArray path = folder.SolidPhoto("b" + QByteArray::number(i) + ".JPG", QSize(600, 600), Qt::gray);
        made.push_back(cache.Get(path, request));  // 600 x 600 at full size: about 1.4 MiB each
        QVERIFY(cache.BytesKept() <= 3 << 20);
    }
    QVERIFY(cache.BytesKept() >= 2 << 20);
    // The most recent are kept, the oldest made again.
    QCOMPARE(cache.Get(folder.Path() + "b7.JPG", request), made[7]);
    QVERIFY(cache.Get(folder.Path() + "b0.JPG", request) != made[0]);
}

QTEST_MAIN(PhotoBoxTest)
#include "tst_photobox.moc"
