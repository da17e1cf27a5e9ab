// The photo box and its photos: loading, fitting, decoding and drawing.

#include "JpegFixtures.h"
#include "JpegWriter.h"
#include "TestFolder.h"
#include "base/Failure.h"
#include "draw/DrawModel.h"
#include "photo/JpegDecoder.h"
#include "photo/PhotoCache.h"
#include "photo/PhotoFile.h"
#include "photo/PhotoLoader.h"
#include "photo/PhotoView.h"
#include "photo/ReadyPhoto.h"

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>

namespace {

// JPEG rounding moves flat colours by a few levels.
constexpr int kJpegTolerance = 8;

// Compares only the red, green and blue channels, so alpha never matters, and each channel may
// differ by up to the tolerance inclusive: qRgb(250, 3, 0) is near qRgb(255, 0, 0) under the
// default 8, but qRgb(246, 0, 0) is not.
bool Near(QRgb a, QRgb b, int tolerance = kJpegTolerance) {
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// A checkerboard of block x block squares: a square whose column and row numbers add up to an odd
// number gets a, so the top-left square is b, and with block 8 the pixel (8, 0) is a.
QImage Blocks(QSize size, int block, QColor a, QColor b) {
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, ((x / block + y / block) % 2) ? a : b);
    return image;
}

// A solid centre in a frame of another colour, border pixels wide.
QImage Framed(QSize size, int border, QColor frame, QColor centre) {
    QImage image(size, QImage::Format_RGB888);
    image.fill(frame);
    // The QPainter is a temporary, destroyed at the end of this statement, so painting has ended
    // before the image is returned; with 400 x 300 and border 40 the centre is the 320 x 220
    // square from (40, 40).
    QPainter(&image).fillRect(QRect(QPoint(0, 0), size).adjusted(border, border, -border, -border), centre);
    return image;
}

// Fit rules that ignore their four arguments; the coverage rows pass Always for a stretched photo
// and Never for one kept at its natural size.
bool Never(int, int, int, int) {
    return false;
}

bool Always(int, int, int, int) {
    return true;
}

// Red rises from 0 to 255 across the width, blue falls from 255 to 0, green stays 128; the width
// must be at least 2, and at width 209 column 104 gets red 104 * 255 / 208 = 127 in integer
// division.
QImage Gradient(QSize size) {
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / (size.width() - 1), 128, 255 - x * 255 / (size.width() - 1)));
    return image;
}

}  // namespace

// Each test gets a fresh window and photo box from init and loses them in cleanup, so no photo
// shown by one test is still on display in the next.
class PhotoBoxTest : public QObject {
    Q_OBJECT

private slots:
    // The box's 209 x 193 matches the size hard-coded in Request, so photos are loaded for exactly
    // the box they are shown in.
    void init();
    void cleanup();

    void loadFailures_data();
    void loadFailures();
    void extensionsThatLoad_data();
    void extensionsThatLoad();
    void destinationRect_data();
    void destinationRect();
    void coverage_data();
    void coverage();

    void emptyBoxShowsTheWindowColour();
    void smallPhotoIsCentredUnscaled();
    void boxSizedPhotoFillsTheBox();
    void stretchedPhotoHasNoBlendedPixels();
    void smallPhotoAfterStretchedLeavesNoRemains();
    void grayscaleIs236DitheredLevels();
    void progressiveIsDrawnComplete();
    void cmykIsShownInItsColours();
    void paletteDisplayQuantisesColour();
    void decodeFailuresAreShownAsFarAsTheyGo_data();
    void decodeFailuresAreShownAsFarAsTheyGo();
    void truncatedPhotoIsShownWithoutFailure();
    void loadingWhileDrawingIsSafe();
    void boxReportsWhatItPainted();
    void keptPictureFollowsItsFile_data();
    void keptPictureFollowsItsFile();
    void keptPicturesStayWithinTheBudget();
    void loaderThreadCreationFailure();

private:
    // Builds the load request for this box; fit defaults to the draw's own rule, and palette asks
    // for a photo quantised as for a palette display.
    PhotoCache::Request Request(PhotoCache::FitRule fit = DrawModel::StretchesOverBox, bool palette = false) const;
    // Loads path for the box and puts it on display; the outcome.
    LoadOutcome Load(const QByteArray& path, PhotoCache::FitRule fit = DrawModel::StretchesOverBox);
    // Grabs the box alone, so pixel coordinates run over the box, 0..208 by 0..192, and converts
    // to RGB32 so pixel() gives QRgb values that compare directly with Face().
    QImage Render();
    // The colour of box pixels no photo covers; tests compare it exactly, since it is never
    // JPEG-rounded.
    QRgb Face() const { return box->palette().color(QPalette::Button).rgb(); }

    TestFolder folder;
    QWidget* window = nullptr;
    PhotoView* box = nullptr;
};

void PhotoBoxTest::init() {
    window = new QWidget;
    window->resize(688, 453);
    box = new PhotoView(window, QRect(240, 128, 209, 193));
}

void PhotoBoxTest::cleanup() {
    delete window;
}

// The aggregate's order is the box's size, its device size, the palette flag and the fit rule; the
// fit rule is moved in since it is taken by value.
PhotoCache::Request PhotoBoxTest::Request(PhotoCache::FitRule fit, bool palette) const {
    return {QSize(209, 193), box->DeviceSize(), palette, std::move(fit)};
}

// Shows only when a photo came back: after a failure without one, the box keeps whatever it showed
// before; the empty tag is not checked by these tests.
LoadOutcome PhotoBoxTest::Load(const QByteArray& path, PhotoCache::FitRule fit) {
    LoadOutcome outcome = PhotoLoader::LoadPhoto(path, Request(std::move(fit)));
    if (outcome.photo)
        box->Show(outcome.photo, {});
    return outcome;
}

// Repaints on every call, so each Render reflects the photo most recently shown.
QImage PhotoBoxTest::Render() {
    return box->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Each row names one entry of the folder built in loadFailures, and the kind tells whether its
// failure ends the draw or passes over the entry.
void PhotoBoxTest::loadFailures_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("message");  // %1: the path
    // A file gone or no JPEG ends the draw; an entry that holds no photo
    // to read is passed over.
    QTest::addColumn<LoadOutcome::Kind>("kind");
    const LoadOutcome::Kind ends = LoadOutcome::Kind::EndsDraw;
    const LoadOutcome::Kind passed = LoadOutcome::Kind::PassedOver;
    // The extension is checked on the name alone: neither row's file exists, yet the failure is
    // about the extension, and with no extension at all the text shows just the dot.
    QTest::newRow("unknown extension") << QByteArray("photo.png") << "Unknown picture file extension (.png)" << passed;
    QTest::newRow("no extension") << QByteArray("photo") << "Unknown picture file extension (.)" << passed;
    QTest::newRow("missing file") << QByteArray("gone.JPG") << "Cannot open file \"%1\". No such file or directory"
                                  << ends;
    // A PNG and plain text under a JPEG name give the same decoder error and, unlike the
    // unreadable entries below, end the draw.
    QTest::newRow("PNG named .JPG") << QByteArray("png.JPG") << "JPEG error #53" << ends;
    QTest::newRow("text named .JPG") << QByteArray("text.JPG") << "JPEG error #53" << ends;
    // A FIFO, a folder and a link to a device all fail as not regular files, so the loader never
    // blocks on or reads from them.
    QTest::newRow("FIFO") << QByteArray("fifo.JPG") << "Cannot open file \"%1\". Not a regular file" << passed;
    QTest::newRow("folder") << QByteArray("folder.JPG") << "Cannot open file \"%1\". Not a regular file" << passed;
    QTest::newRow("link to /dev/zero") << QByteArray("zero.JPG") << "Cannot open file \"%1\". Not a regular file"
                                       << passed;
    QTest::newRow("link that leads nowhere") << QByteArray("dangling.JPG")
                                             << "Cannot open file \"%1\". No such file or directory" << passed;
    QTest::newRow("link loop") << QByteArray("loop.JPG")
                               << "Cannot open file \"%1\". Too many levels of symbolic links" << passed;
    // Sparse: past the cap without taking the disk.
    QTest::newRow("file too large to be a photo") << QByteArray("huge.JPG")
                                                  << "Cannot open file \"%1\". Too large to be a photo" << passed;
}

// Every row creates the whole set of fixtures, though only the one named by the row is loaded.
void PhotoBoxTest::loadFailures() {
    QFETCH(QByteArray, name);
    QFETCH(QString, message);
    QFETCH(LoadOutcome::Kind, kind);
    // The PNG bytes are made in memory, so png.JPG holds a real PNG file under a JPEG name.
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
    folder.Link("dangling.JPG", "/nonexistent/photo.JPG");
    folder.Link("loop.JPG", "loop.JPG");
    // One byte over the loader's cap, so the row checks the limit itself and not a size far past
    // it.
    QVERIFY(QFile(QString::fromUtf8(folder.File("huge.JPG"))).resize(PhotoFile::kLargestPhotoBytes + 1));

    const QByteArray path = folder.Path() + name;
    const LoadOutcome outcome = PhotoLoader::LoadPhoto(path, Request());
    QCOMPARE(outcome.kind, kind);
    // Only messages holding %1 get the full path put in; the decoder and extension texts name no
    // path.
    QCOMPARE(outcome.failure.text, message.contains("%1") ? message.arg(QString::fromUtf8(path)) : message);
    QVERIFY(!outcome.photo);
}

// Lower case, upper case and mixed, with both .jpg and .jpeg: all must load.
void PhotoBoxTest::extensionsThatLoad_data() {
    QTest::addColumn<QByteArray>("name");
    for (const char* name : {"a.jpg", "b.Jpg", "c.JPEG", "d.jpeg", "e.JPG"})
        QTest::newRow(name) << QByteArray(name);
}

void PhotoBoxTest::extensionsThatLoad() {
    QFETCH(QByteArray, name);
    // SolidPhoto returns the new file's path; 12 x 34 is smaller than the box, so the default fit
    // leaves it unscaled and centred at ((209 - 12) / 2, (193 - 34) / 2) = (98, 79).
    QCOMPARE(Load(folder.SolidPhoto(name, QSize(12, 34), Qt::blue)).kind, LoadOutcome::Kind::Ready);
    // 12 x 34 centred: columns 98 to 109, rows 79 to 112.
    const QImage image = Render();
    QVERIFY(Near(image.pixel(98, 79), qRgb(0, 0, 255)));
    QVERIFY(Near(image.pixel(109, 112), qRgb(0, 0, 255)));
    // One column left of the photo and one row below it, both outside, so they must be exactly the
    // face colour.
    QCOMPARE(image.pixel(97, 96), Face());
    QCOMPARE(image.pixel(104, 113), Face());
}

// Without stretch the photo is centred at its own size: 100 x 80 starts at ((209 - 100) / 2, (193
// - 80) / 2) = (54, 56) and ends at 154, 136; 0 x 0 gives an empty rectangle at the centre point.
// With stretch the whole box is used, whatever the photo's proportions.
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
    // Called directly, with no box or photo file, so these rows test only the arithmetic.
    const QRect rect = PhotoView::DestinationRect(QSize(209, 193), photo, stretch);
    // QRect's right and bottom are inclusive; the table's are exclusive.
    QCOMPARE(QRect(rect.topLeft(), QPoint(rect.left() + rect.width(), rect.top() + rect.height())), inBox);
}

// A 10 x 10 photo covers the box too once stretched, so covering depends on the fit and not on the
// photo's size.
void PhotoBoxTest::coverage_data() {
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<bool>("stretch");
    QTest::addColumn<bool>("covered");  // the photo covers the whole box, corners included
    QTest::newRow("smaller, natural size") << QSize(100, 80) << false << false;
    QTest::newRow("box size, natural size") << QSize(209, 193) << false << true;
    QTest::newRow("larger, stretched") << QSize(210, 100) << true << true;
    QTest::newRow("small but stretched") << QSize(10, 10) << true << true;
}

// The centre is green in every row; each corner must be either near green or exactly the face
// colour, never anything in between.
void PhotoBoxTest::coverage() {
    QFETCH(QSize, photo);
    QFETCH(bool, stretch);
    QFETCH(bool, covered);
    Load(folder.SolidPhoto("o.JPG", photo, Qt::darkGreen), stretch ? Always : Never);
    const QImage image = Render();
    const QRgb green = QColor(Qt::darkGreen).rgb();
    QVERIFY(Near(image.pixel(104, 96), green));
    for (const QPoint corner : {QPoint(0, 0), QPoint(208, 0), QPoint(0, 192), QPoint(208, 192)}) {
        QVERIFY(Near(image.pixel(corner), green) == covered);
        QVERIFY((image.pixel(corner) == Face()) == !covered);
    }
}

// Before any Show, every sampled pixel, from the corners to the centre, is the face colour.
void PhotoBoxTest::emptyBoxShowsTheWindowColour() {
    const QImage image = Render();
    QCOMPARE(image.pixel(0, 0), Face());
    QCOMPARE(image.pixel(104, 96), Face());
    QCOMPARE(image.pixel(208, 192), Face());
}

void PhotoBoxTest::smallPhotoIsCentredUnscaled() {
    Load(folder.SolidPhoto("small.JPG", QSize(100, 80), QColor(0, 0, 255)), Never);
    const QImage image = Render();
    const QRgb blue = qRgb(0, 0, 255);
    // The first and the last pixel of the photo, at (54, 56) and (54 + 99, 56 + 79).
    QVERIFY(Near(image.pixel(54, 56), blue));
    QVERIFY(Near(image.pixel(153, 135), blue));
    // Margins: 54 left, 55 right, 56 top, 57 bottom.
    QCOMPARE(image.pixel(53, 100), Face());
    QCOMPARE(image.pixel(154, 100), Face());
    QCOMPARE(image.pixel(100, 55), Face());
    QCOMPARE(image.pixel(100, 136), Face());
    QCOMPARE(image.pixel(208, 192), Face());
}

// Under Never a box-sized photo is drawn one to one, so each box pixel can be checked against the
// source pixel at the same coordinates.
void PhotoBoxTest::boxSizedPhotoFillsTheBox() {
    const QImage source = Gradient(QSize(209, 193));
    Load(folder.Photo("full.JPG", source), Never);
    const QImage image = Render();
    for (const QPoint p : {QPoint(0, 0), QPoint(208, 0), QPoint(0, 192), QPoint(208, 192), QPoint(104, 96)})
        QVERIFY2(Near(image.pixel(p), source.pixel(p)), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
}

void PhotoBoxTest::stretchedPhotoHasNoBlendedPixels() {
    // 8-pixel blocks line up with JPEG's own blocks, so the decoded photo
    // holds only the two colours; any pixel in between would be a blend.
    QVERIFY(Load(folder.Photo("blocks.JPG", Blocks(QSize(640, 480), 8, Qt::black, Qt::white))).photo->stretch);
    const QImage image = Render();
    int blended = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            blended += !Near(image.pixel(x, y), qRgb(0, 0, 0), 24) && !Near(image.pixel(x, y), qRgb(255, 255, 255), 24);
    QCOMPARE(blended, 0);
}

// The stretched red photo covers the box's corner; the small blue one that follows must leave the
// corners back at the face colour, so nothing of the earlier photo stays outside the new one's
// rectangle.
void PhotoBoxTest::smallPhotoAfterStretchedLeavesNoRemains() {
    Load(folder.SolidPhoto("big.JPG", QSize(640, 480), Qt::red), Always);
    QVERIFY(Near(Render().pixel(0, 0), qRgb(255, 0, 0)));
    Load(folder.SolidPhoto("little.JPG", QSize(20, 20), Qt::blue), Never);
    const QImage image = Render();
    QCOMPARE(image.pixel(0, 0), Face());
    QCOMPARE(image.pixel(208, 192), Face());
    QVERIFY(Near(image.pixel(104, 96), qRgb(0, 0, 255)));
}

void PhotoBoxTest::grayscaleIs236DitheredLevels() {
    // 472 columns rise from black to white, so each of the 236 levels gets about two columns.
    QImage ramp(236 * 2, 16, QImage::Format_RGB888);
    for (int x = 0; x < ramp.width(); ++x)
        for (int y = 0; y < ramp.height(); ++y)
            ramp.setPixel(x, y, qRgb(x * 255 / (ramp.width() - 1), x * 255 / (ramp.width() - 1), x * 255 / (ramp.width() - 1)));
    const JpegDecoder::Result result = JpegDecoder::Decode(JpegWriter::Encode(ramp, JpegWriter::Kind::Grayscale), false);
    QVERIFY(result.error.isEmpty());
    // A greyscale JPEG decodes to an indexed image of exactly 236 grey entries, running from black
    // at index 0 to white at index 235.
    QCOMPARE(result.image.format(), QImage::Format_Indexed8);
    QCOMPARE(result.image.colorCount(), 236);
    for (const QRgb entry : result.image.colorTable())
        QVERIFY(qRed(entry) == qGreen(entry) && qGreen(entry) == qBlue(entry));
    QCOMPARE(qRed(result.image.color(0)), 0);
    QCOMPARE(qRed(result.image.color(235)), 255);
    // Dithering: grey 6 lies between the levels 5 and 7 and comes out as a mix of both.
    QImage flat(64, 64, QImage::Format_RGB888);
    flat.fill(qRgb(6, 6, 6));
    // Quality 100 keeps the flat grey 6 as close to 6 as the encoder allows, so the mix of levels
    // comes from dithering; only the inner 48 x 48 pixels are counted.
    const QImage mixed = JpegDecoder::Decode(JpegWriter::Encode(flat, JpegWriter::Kind::Grayscale, 100), false).image;
    QSet<int> levels;
    for (int y = 8; y < 56; ++y)
        for (int x = 8; x < 56; ++x)
            levels.insert(mixed.pixelIndex(x, y));
    QVERIFY(levels.size() >= 2);
}

// A progressive JPEG drawn one to one must match the source at every 16th pixel both ways, so no
// partial scan is left on display.
void PhotoBoxTest::progressiveIsDrawnComplete() {
    const QImage source = Gradient(QSize(209, 193));
    const LoadOutcome outcome =
        Load(folder.File("progressive.JPG", JpegWriter::Encode(source, JpegWriter::Kind::Progressive)), Never);
    QCOMPARE(outcome.kind, LoadOutcome::Kind::Ready);
    const QImage image = Render();
    for (int y = 0; y < 193; y += 16)
        for (int x = 0; x < 209; x += 16)
            QVERIFY(Near(image.pixel(x, y), source.pixel(x, y)));
}

void PhotoBoxTest::cmykIsShownInItsColours() {
    QImage stripes(209, 193, QImage::Format_RGB888);
    // Four vertical stripes: column x gets colour x * 4 / 209, so each stripe is about 52 columns
    // wide.
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 160, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, colours[x * 4 / stripes.width()]);
    const LoadOutcome outcome =
        Load(folder.File("cmyk.JPG", JpegWriter::Encode(stripes, JpegWriter::Kind::AdobeCmyk, 100)), Never);
    QCOMPARE(outcome.kind, LoadOutcome::Kind::Ready);
    const QImage image = Render();
    for (int i = 0; i < 4; ++i) {
        // The middle of each stripe, columns 26, 78, 130 and 182; for example 182 * 4 / 209 = 3,
        // the white stripe.
        const QPoint p(i * 52 + 26, 96);
        // A wider tolerance of 12 allows for the conversion to CMYK and back.
        QVERIFY2(Near(image.pixel(p), colours[i], 12), qPrintable(QColor(image.pixel(p)).name()));
    }
}

void PhotoBoxTest::paletteDisplayQuantisesColour() {
    // Red across, green down: some 40,000 colours, loaded as for a palette
    // display and as for any other, and painted.
    QImage plane(209, 193, QImage::Format_RGB888);
    for (int y = 0; y < plane.height(); ++y)
        for (int x = 0; x < plane.width(); ++x)
            plane.setPixel(x, y, qRgb(x * 255 / 208, y * 255 / 192, 128));
    const QByteArray path = folder.Photo("plane.JPG", plane);
    // The same file is loaded twice, with only the palette flag differing, so the two renders can
    // be compared pixel by pixel.
    const LoadOutcome quantised = PhotoLoader::LoadPhoto(path, Request(Never, true));
    QCOMPARE(quantised.photo->image.format(), QImage::Format_Indexed8);
    box->Show(quantised.photo, {});
    const QImage palette = Render();
    const LoadOutcome full = PhotoLoader::LoadPhoto(path, Request(Never, false));
    box->Show(full.photo, {});
    const QImage trueColour = Render();
    QSet<QRgb> paletteColours;
    QSet<QRgb> trueColours;
    for (int y = 0; y < 193; ++y) {
        for (int x = 0; x < 209; ++x) {
            paletteColours.insert(palette.pixel(x, y));
            trueColours.insert(trueColour.pixel(x, y));
            // Dithering keeps each pixel near its colour.
            QVERIFY(Near(palette.pixel(x, y), trueColour.pixel(x, y), 48));
        }
    }
    // Many colours, but no more than the palette's.
    QVERIFY2(paletteColours.size() > 16 && paletteColours.size() <= 236, qPrintable(QString::number(paletteColours.size())));
    // The true-colour render has more than 236 colours, so the palette render's limit comes from
    // quantising and not from the photo.
    QVERIFY(trueColours.size() > 236);
}

void PhotoBoxTest::decodeFailuresAreShownAsFarAsTheyGo_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty file") << QByteArray() << "JPEG error #42";
    // A 64 x 64 JPEG whose header claims 60000 x 60000; the loader must refuse it with the text
    // below.
    QTest::newRow("header claims 60000 x 60000")
        << WithClaimedSize(JpegWriter::Encode(Gradient(QSize(64, 64))), 60000, 60000)
        << "Out of memory: a photo of 60000 x 60000 pixels is too large to show";
}

void PhotoBoxTest::decodeFailuresAreShownAsFarAsTheyGo() {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const LoadOutcome outcome = Load(folder.File("bad.JPG", content));
    // Reported once the photo is painted; the draw goes on.
    QCOMPARE(outcome.kind, LoadOutcome::Kind::ReportOnce);
    QCOMPARE(outcome.failure.text, message);
    // A ReportOnce outcome still carries a photo object, but with a null image, and showing it
    // paints only the face colour.
    QVERIFY(outcome.photo->image.isNull());
    const QImage image = Render();
    QCOMPARE(image.pixel(0, 0), Face());
    QCOMPARE(image.pixel(104, 96), Face());  // nothing to draw
}

void PhotoBoxTest::truncatedPhotoIsShownWithoutFailure() {
    const QByteArray whole = JpegWriter::Encode(Gradient(QSize(200, 150)));
    // Only the first half of the bytes; the header survives, so the natural size is still known.
    const LoadOutcome outcome = Load(folder.File("cut.JPG", whole.left(whole.size() / 2)), Never);
    QCOMPARE(outcome.kind, LoadOutcome::Kind::Ready);
    QCOMPARE(outcome.photo->naturalSize, QSize(200, 150));
    const QImage image = Render();
    // The 200 x 150 photo is centred at ((209 - 200) / 2, (193 - 150) / 2) = (4, 21), so box pixel
    // (14, 26) shows source pixel (10, 5) from the rows decoded before the cut.
    QVERIFY(Near(image.pixel(4 + 10, 21 + 5), Gradient(QSize(200, 150)).pixel(10, 5)));
}

void PhotoBoxTest::loadingWhileDrawingIsSafe() {
    // The pool makes photos ready while the window thread paints the ones
    // delivered: every painting shows one photo with its own fit, never a
    // mix. Both have a frame unlike their centre: the big one stretched
    // shows its frame in the corner, and would show its centre there with
    // the small one's fit.
    PhotoLoader loader(false);
    // The box's sizes and fit rule are set before Open and before any Load.
    loader.FitTo(QSize(209, 193), box->DeviceSize(), DrawModel::StretchesOverBox);
    loader.Open();
    const QByteArray big = folder.Photo("big.JPG", Framed(QSize(400, 300), 40, Qt::blue, Qt::red));
    const QByteArray small = folder.Photo("small.JPG", Framed(QSize(40, 40), 8, Qt::green, Qt::yellow));
    int delivered = 0;
    int frames = 0;
    // 200 loads alternate: even turns load the big photo, odd turns the small one, all queued
    // before any are delivered.
    for (int i = 0; i < 200; ++i) {
        loader.Load(i % 2 ? small : big, [&](const LoadOutcome& outcome) {
            box->Show(outcome.photo, {});
            ++delivered;
        });
    }
    // A loader that stops delivering fails here instead of holding the
    // suite until its time runs out.
    QDeadlineTimer deadline(60000);
    // Deliveries come as events, so the loop pumps events for up to 5 ms each turn and renders
    // between them, checking what is on display at that moment.
    while (delivered < 200) {
        QVERIFY2(!deadline.hasExpired(), qPrintable(QStringLiteral("%1 of 200 photos delivered").arg(delivered)));
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        const QImage image = Render();
        const QRgb corner = image.pixel(0, 0);
        const QRgb centre = image.pixel(104, 96);
        const QRgb edgeOfSmall = image.pixel(104 - 17, 96);  // 3 pixels inside its left edge, in the frame
        const bool none = corner == Face() && centre == Face();
        // The big photo stretched over the box puts its blue frame in the corner and its red
        // centre in the middle.
        const bool bigStretched = Near(corner, qRgb(0, 0, 255)) && Near(centre, qRgb(255, 0, 0));
        // The small photo centred starts at column (209 - 40) / 2 = 84, so the corner stays the
        // face colour, the centre is yellow, and column 87 lies in its 8-pixel green frame.
        const bool smallCentred =
            corner == Face() && Near(centre, qRgb(255, 255, 0)) && Near(edgeOfSmall, qRgb(0, 255, 0));
        QVERIFY2(none || bigStretched || smallCentred, qPrintable(QStringLiteral("corner %1 centre %2 edge %3")
                                                                      .arg(QColor(corner).name(), QColor(centre).name(),
                                                                           QColor(edgeOfSmall).name())));
        ++frames;
    }
    // Ensures at least one render was checked, so the loop did not pass without ever looking at
    // the box.
    QVERIFY(frames > 0);
}

void PhotoBoxTest::boxReportsWhatItPainted() {
    QSignalSpy painted(box, &PhotoView::Painted);
    const LoadOutcome red = PhotoLoader::LoadPhoto(folder.SolidPhoto("red.JPG", QSize(300, 300), Qt::red), Request());
    const LoadOutcome blue = PhotoLoader::LoadPhoto(folder.SolidPhoto("blue.JPG", QSize(300, 300), Qt::blue), Request());
    // Render's grab paints the box, so exactly one Painted signal with the tag {7, 1} follows.
    box->Show(red.photo, {7, 1});
    QVERIFY(Near(Render().pixel(104, 96), qRgb(255, 0, 0)));
    QCOMPARE(painted.size(), 1);
    QCOMPARE(painted.last().at(0).value<ShowTag>(), (ShowTag{7, 1}));
    // Shown but not painted yet: the box still reports what it painted.
    box->Show(blue.photo, {7, 2});
    // Show alone emits nothing: Painted comes only when the box paints, and the next Render makes
    // it report {7, 2}.
    QCOMPARE(painted.size(), 1);
    QVERIFY(Near(Render().pixel(104, 96), qRgb(0, 0, 255)));
    QCOMPARE(painted.last().at(0).value<ShowTag>(), (ShowTag{7, 2}));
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
    // The same cache is passed to both loads, so the second load may hand back the first photo
    // object.
    PhotoCache cache;
    const QByteArray path = folder.SolidPhoto("p.JPG", QSize(400, 300), Qt::red);
    const LoadOutcome first = PhotoLoader::LoadPhoto(path, Request(), &cache);
    if (change == "replace") {
        const QByteArray other = folder.SolidPhoto("other.JPG", QSize(400, 300), Qt::blue);
        // rename puts a different file, with its own inode, in place of p.JPG.
        QCOMPARE(rename(other.constData(), path.constData()), 0);
    } else if (change == "rewrite") {
        // Same size, same inode: only the modification time tells.
        QFile file(QString::fromUtf8(path));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray data = file.readAll();
        QVERIFY(file.seek(0));
        // Flips bits of the middle byte, keeping the file's length and inode.
        file.write(data.replace(data.size() / 2, 1, QByteArray(1, char(data[data.size() / 2] ^ 0x55))));
        file.close();
        // The access time is left unchanged, and the modification time is set to one second after
        // the epoch, surely different from the first load's.
        struct timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
        QCOMPARE(utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    } else if (change == "delete") {
        folder.Remove("p.JPG");
    } else if (change == "empty") {
        // File with no content empties p.JPG in place, giving the same decoder error as the
        // empty-file row.
        folder.File("p.JPG");
    }
    const LoadOutcome second = PhotoLoader::LoadPhoto(path, Request(), &cache);
    if (outcome == "kept") {
        // Kept means the very same shared object, not only an equal image.
        QCOMPARE(second.photo, first.photo);
    } else if (outcome == "new") {
        QVERIFY(second.photo != first.photo);
        QCOMPARE(second.kind, LoadOutcome::Kind::Ready);
    } else {
        QCOMPARE(second.failure.text, outcome.contains("%1") ? outcome.arg(QString::fromUtf8(path)) : outcome);
    }
}

void PhotoBoxTest::keptPicturesStayWithinTheBudget() {
    // A budget of 3 MiB, 3,145,728 bytes: room for two of the photos below and not for three.
    PhotoCache cache(3 << 20);
    std::vector<std::shared_ptr<const ReadyPhoto>> made;
    for (int i = 0; i < 8; ++i) {
        const QByteArray path = folder.SolidPhoto("b" + QByteArray::number(i) + ".JPG", QSize(600, 600), Qt::gray);
        made.push_back(PhotoLoader::LoadPhoto(path, Request(Never), &cache).photo);  // 600 x 600 at full size: about 1.4 MiB each
        QVERIFY(cache.BytesKept() <= 3 << 20);
    }
    // At least 2 MiB stays kept, so eviction removes only what the budget needs and does not empty
    // the cache.
    QVERIFY(cache.BytesKept() >= 2 << 20);
    // The most recent are kept, the oldest made again.
    QCOMPARE(PhotoLoader::LoadPhoto(folder.Path() + "b7.JPG", Request(Never), &cache).photo, made[7]);
    // made keeps the first b0 alive, so its address cannot be reused, and a different pointer
    // proves b0 was made again.
    QVERIFY(PhotoLoader::LoadPhoto(folder.Path() + "b0.JPG", Request(Never), &cache).photo != made[0]);
}

void PhotoBoxTest::loaderThreadCreationFailure() {
    // The thread factory fails as thread creation does when resources run short.
    PhotoLoader loader(false, [](std::function<void()>) -> std::thread {
        throw std::system_error(EAGAIN, std::generic_category());
    });
    try {
        loader.Open();
        // Reached only if Open returns instead of throwing.
        QFAIL("opened");
    } catch (const RaisedFailure& raised) {
        // Open raises the failure with the system's text for the error code.
        QCOMPARE(raised.Get().text, QStringLiteral("Thread creation error: Resource temporarily unavailable"));
    }
}

QTEST_MAIN(PhotoBoxTest)
#include "tst_photobox.moc"
