// The decoder: Exif orientation, and decoding at a reduced size for the box.

#include "JpegFixtures.h"
#include "JpegWriter.h"
#include "PhonePhoto.h"
#include "photo/ExifOrientation.h"
#include "photo/JpegDecoder.h"

#include <cstdio>
#include <jpeglib.h>

#include <QMap>
#include <QSet>
#include <QTest>

#include <utility>

namespace {

// The marked photo: a red band along the top of the stored pixels and a
// blue one down the left below it, on grey, so that every turn and mirror
// puts the two bands on a different pair of edges.
constexpr QSize kMarkedSize(128, 96);
constexpr int kBand = 32;

enum Edge { Top, Right, Bottom, Left };

// Paints the stored pixels of the marked photo: rows 0 to 31 are red across the full width, and
// columns 0 to 31 below them are blue, so the top-left corner belongs to the red band because the
// y test comes first.
QImage Marked() {
    QImage image(kMarkedSize, QImage::Format_RGB888);
    image.fill(qRgb(128, 128, 128));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (y < kBand)
                image.setPixel(x, y, qRgb(255, 0, 0));
            else if (x < kBand)
                image.setPixel(x, y, qRgb(0, 0, 255));
    return image;
}

// Middle of a band along the edge, well away from the band's own edges and
// the corners, where JPEG's rounding and chroma subsampling leave the colour
// clear enough to tell red, blue and grey apart by wide margins.
QPoint EdgeMiddle(const QImage& image, Edge edge, int band) {
    // At 128 x 96 and band 32 this gives Top (64, 16), Right (111, 48), Bottom (64, 79) and Left
    // (16, 48), which read red, grey, grey and blue: "rggb".
    const int w = image.width(), h = image.height();
    switch (edge) {
    case Top: return QPoint(w / 2, band / 2);
    case Right: return QPoint(w - 1 - band / 2, h / 2);
    case Bottom: return QPoint(w / 2, h - 1 - band / 2);
    case Left: return QPoint(band / 2, h / 2);
    }
    // Reached only for a value outside the four edges, and then samples the origin.
    return {};
}

// A decoded pixel is red only with red above 160 and the rest below 96, blue likewise, and grey
// only with every channel within 40 of 128; for example (200, 60, 50) is 'r'. Anything between is
// '?', so a blurred or misplaced band shows up in the compared string.
char ColourName(QRgb c) {
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    if (r > 160 && g < 96 && b < 96)
        return 'r';
    if (b > 160 && r < 96 && g < 96)
        return 'b';
    if (qAbs(r - 128) < 40 && qAbs(g - 128) < 40 && qAbs(b - 128) < 40)
        return 'g';
    return '?';
}

// What the four edges show, top, right, bottom, left: "rggb" is red on top
// and blue on the left.
QByteArray Edges(const QImage& image, int band) {
    QByteArray edges;
    for (Edge edge : {Top, Right, Bottom, Left})
        edges += ColourName(image.pixel(EdgeMiddle(image, edge, band)));
    return edges;
}

// Indexes the string by the Edge value, so the enum's order must stay Top, Right, Bottom, Left.
// For example, (Right, Top) gives "brgg". Blue is written second, so it wins if both name one
// edge.
QByteArray EdgesWith(Edge red, Edge blue) {
    QByteArray edges("gggg");
    edges[red] = 'r';
    edges[blue] = 'b';
    return edges;
}

}  // namespace

class DecoderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void orientationTurnsUpright_data();
    void orientationTurnsUpright();
    void exifParsing_data();
    void exifParsing();
    void everyCutOfTheExifReadsUpright();
    void loadReportsUprightSize();

    void scaledDecodeSize_data();
    void scaledDecodeSize();
    void scaledGrayscaleKeeps236Levels();
    void colourIsLibjpegsOwnRgb_data();
    void colourIsLibjpegsOwnRgb();
    void hugeHeaderIsRefusedAtAnyScale();

private:
    // Flat photos of the stored sizes the scaled decodes need, made once.
    QByteArray StoredPhoto(QSize size);

    // Encoded in initTestCase; the _data functions read it too, which works because QtTest runs
    // initTestCase before any of them.
    QByteArray marked;
    // Keyed by a (width, height) pair because QMap needs operator< and QSize has none.
    QMap<std::pair<int, int>, QByteArray> storedPhotos;
};

void DecoderTest::initTestCase() {
    marked = JpegWriter::Encode(Marked(), JpegWriter::Kind::Colour, 95);
    QVERIFY(!marked.isEmpty());
    // Checks the sampling helpers on the unencoded image first, so a later mismatch points at the
    // decoder rather than at EdgeMiddle or ColourName.
    QCOMPARE(Edges(Marked(), kBand), QByteArray("rggb"));
}

// Encodes a flat (40, 120, 200) photo at quality 50 on first use of a size and returns the cached
// bytes after that; several scaledDecodeSize rows share 4000 x 3000, 2000 x 1500 or 1600 x 1700.
QByteArray DecoderTest::StoredPhoto(QSize size) {
    const std::pair<int, int> key(size.width(), size.height());
    if (!storedPhotos.contains(key)) {
        QImage flat(size, QImage::Format_RGB888);
        flat.fill(qRgb(40, 120, 200));
        storedPhotos.insert(key, JpegWriter::Encode(flat, JpegWriter::Kind::Colour, 50));
    }
    return storedPhotos.value(key);
}

namespace {

// libjpeg's plain RGB at the decoder's settings, with no error handling:
// the fixtures are sound.
QImage LibjpegRgb(const QByteArray& jpeg, unsigned int scaleEighths) {
    // Uses float DCT, fancy upsampling and block smoothing; the expected pixels only match the
    // decoder's exactly while these settings agree with the ones it uses.
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()), jpeg.size());
    jpeg_read_header(&info, TRUE);
    info.dct_method = JDCT_FLOAT;
    info.do_fancy_upsampling = TRUE;
    info.do_block_smoothing = TRUE;
    info.out_color_space = JCS_RGB;
    // libjpeg scales by scale_num / 8 and rounds sizes up: 640 x 480 at 3/8 is 240 x 180, and at
    // 1/8 it is 80 x 60.
    info.scale_num = scaleEighths;
    info.scale_denom = 8;
    jpeg_start_decompress(&info);
    QImage image(int(info.output_width), int(info.output_height), QImage::Format_RGB888);
    while (info.output_scanline < info.output_height) {
        // Each row goes straight into the image's own scanline, so the padding QImage adds at the
        // end of each RGB888 row is never written over.
        JSAMPROW row = image.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
}

}  // namespace

void DecoderTest::colourIsLibjpegsOwnRgb_data() {
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<unsigned int>("scaleEighths");
    QTest::newRow("full size") << QSize() << 8u;
    // 200 x 170 is the first minimum here that 2/8 (160 x 120) misses and 3/8 (240 x 180) reaches;
    // 40 x 30 is already met at 1/8.
    QTest::newRow("3/8") << QSize(200, 170) << 3u;
    QTest::newRow("1/8") << QSize(40, 30) << 1u;
}

// Colour comes out in the painter's own 32-bit form, made by libjpeg's
// colour conversion: the same pixels as its RGB, no rounding of our own.
void DecoderTest::colourIsLibjpegsOwnRgb() {
    QFETCH(QSize, minimum);
    QFETCH(unsigned int, scaleEighths);
    const QByteArray jpeg =
        JpegWriter::Encode(PhonePhoto::Make(QSize(640, 480), Qt::magenta, 7, PhonePhoto::Middle::Detailed));
    const JpegDecoder::Result result = JpegDecoder::Decode(jpeg, false, minimum);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.image.format(), QImage::Format_RGB32);
    const QImage expected = LibjpegRgb(jpeg, scaleEighths);
    QCOMPARE(result.image.size(), expected.size());
    // The RGB888 reference is widened to RGB32 before comparing; == then needs every pixel to
    // match, with no tolerance.
    QVERIFY(result.image == expected.convertToFormat(QImage::Format_RGB32));
}

void DecoderTest::orientationTurnsUpright_data() {
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("upright");
    QTest::addColumn<QByteArray>("edges");
    // Indexed by Exif orientation minus one; each entry names the edges on which the stored red
    // top band and blue left band must land once the photo is upright.
    const struct {
        const char* name;
        Edge red, blue;
    } tags[] = {
        {"upright", Top, Left},          {"mirrored", Top, Right},     {"turned 180", Bottom, Right},
        {"flipped", Bottom, Left},       {"transposed", Left, Top},    {"turned clockwise", Right, Top},
        {"transversed", Right, Bottom},  {"turned counter-clockwise", Left, Bottom},
    };
    // Every orientation is written both little-endian ("II") and big-endian ("MM"), so both byte
    // orders of the TIFF reader are covered.
    for (const bool bigEndian : {false, true}) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            const auto& tag = tags[orientation - 1];
            // Orientations 5 to 8 turn the photo a quarter turn, so the upright size is 96 x 128
            // instead of 128 x 96.
            const QSize upright = orientation >= 5 ? kMarkedSize.transposed() : kMarkedSize;
            QTest::addRow("%d %s, %s", orientation, tag.name, bigEndian ? "MM" : "II")
                << WithOrientation(marked, orientation, bigEndian) << orientation << upright
                << EdgesWith(tag.red, tag.blue);
        }
    }
}

void DecoderTest::orientationTurnsUpright() {
    QFETCH(QByteArray, jpeg);
    QFETCH(int, orientation);
    QFETCH(QSize, upright);
    QFETCH(QByteArray, edges);

    // The standalone Exif reader and the decoder's header pass must agree on the value.
    QCOMPARE(ExifOrientation::Read(jpeg), orientation);
    JpegDecoder header(jpeg);
    QCOMPARE(header.ReadHeader(), QString());
    QCOMPARE(header.Orientation(), orientation);
    QCOMPARE(header.UprightSize(), upright);

    // Full size and half size, true colour and palette: the marks land on
    // the same edges, and an indexed image keeps its colour table.
    for (const bool palette : {false, true}) {
        for (const int divisor : {1, 2}) {
            // For the half-size decode the minimum is half the upright size, e.g. 48 x 64 for
            // orientation 6, and the check below needs exactly that size back: the 4/8 scale.
            const QSize minimum = divisor == 1 ? QSize() : upright / divisor;
            const JpegDecoder::Result result = JpegDecoder::Decode(jpeg, palette, minimum);
            QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
            QCOMPARE(result.image.size(), upright / divisor);
            QCOMPARE(result.image.format(), palette ? QImage::Format_Indexed8 : QImage::Format_RGB32);
            if (palette)
                QVERIFY(result.image.colorCount() > 0 && result.image.colorCount() <= 236);
            // The bands halve with the image, so sampling moves to 8 pixels in from each edge.
            QCOMPARE(Edges(result.image, kBand / divisor), edges);
        }
    }
}

void DecoderTest::exifParsing_data() {
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<int>("orientation");
    // Builds an orientation entry with a chosen type, count and value, so each row can break
    // exactly one field.
    const auto orientation = [](quint16 type, quint32 count, quint32 value) {
        return ExifEntry{kExifOrientationTag, type, count, value};
    };
    // Placed before the orientation entry in one row, so the reader must step over other entries
    // to find it.
    const ExifEntry make{0x010f, 2, 6, 0x1000};
    const ExifEntry model{0x0110, 2, 9, 0x1006};
    const QByteArray tagged = ExifTiff(false, {orientation(kExifShort, 1, 6)});

    QTest::newRow("no Exif") << marked << 1;
    QTest::newRow("after other entries, MM")
        << WithExif(marked, ExifTiff(true, {make, model, orientation(kExifShort, 1, 6)})) << 6;
    QTest::newRow("XMP APP1 before the Exif one")
        << WithApp1(WithExif(marked, tagged), "http://ns.adobe.com/xap/1.0/" + QByteArray(1, '\0') + "<x/>")
        << 6;
    // Keeps the 8-byte TIFF header, the 2-byte entry count and 10 bytes of the 12-byte entry that
    // follows.
    QTest::newRow("entry cut short") << WithExif(marked, tagged.left(8 + 2 + 10)) << 1;
    QTest::newRow("TIFF header only") << WithExif(marked, tagged.left(8)) << 1;
    QTest::newRow("empty Exif") << WithExif(marked, QByteArray()) << 1;
    QTest::newRow("IFD offset past the end")
        << WithExif(marked, ExifTiff(false, {orientation(kExifShort, 1, 6)}, 0x10000)) << 1;
    QTest::newRow("IFD offset on the last byte")
        << WithExif(marked, ExifTiff(false, {orientation(kExifShort, 1, 6)}, quint32(tagged.size() - 1))) << 1;
    // An offset near the top of the 32-bit range, where adding lengths to it in 32 bits would wrap
    // to a small number.
    QTest::newRow("IFD offset huge, MM")
        << WithExif(marked, ExifTiff(true, {orientation(kExifShort, 1, 6)}, 0xfffffff0u)) << 1;
    // Bytes 8 and 9 hold the entry count of an IFD that follows the header; setting both claims
    // 65535 entries, far more than the segment holds.
    QByteArray counted = ExifTiff(false, {make});
    counted[8] = char(0xff);
    counted[9] = char(0xff);
    QTest::newRow("entry count past the segment") << WithExif(marked, counted) << 1;
    // Each of the next rows breaks one rule and must read as 1: the type must be SHORT, the count
    // 1, and the value 1 to 8; 0x0600 is 6 written in the wrong byte order.
    QTest::newRow("type LONG") << WithExif(marked, ExifTiff(false, {orientation(kExifLong, 1, 6)})) << 1;
    QTest::newRow("count 2") << WithExif(marked, ExifTiff(false, {orientation(kExifShort, 2, 6)})) << 1;
    QTest::newRow("value 0") << WithExif(marked, ExifTiff(false, {orientation(kExifShort, 1, 0)})) << 1;
    QTest::newRow("value 9, MM") << WithExif(marked, ExifTiff(true, {orientation(kExifShort, 1, 9)})) << 1;
    QTest::newRow("value 0x0600, a byte order mix-up")
        << WithExif(marked, ExifTiff(false, {orientation(kExifShort, 1, 0x0600)})) << 1;
    // "IM" is neither "II" nor "MM", so no byte order can be chosen.
    QTest::newRow("unknown byte order mark") << WithExif(marked, "IM" + tagged.mid(2)) << 1;
    QTest::newRow("not \"Exif\\0\\0\"") << WithApp1(marked, "Exif" + QByteArray(1, '\0') + "x" + tagged) << 1;
    // Byte 3 is the second byte of the marker of the segment right after SOI; 0xe2 turns the Exif
    // segment into an APP2 one.
    QTest::newRow("in APP2, not APP1") << [&] {
        QByteArray jpeg = WithExif(marked, tagged);
        jpeg[3] = char(0xe2);
        return jpeg;
    }() << 1;
}

void DecoderTest::exifParsing() {
    QFETCH(QByteArray, jpeg);
    QFETCH(int, orientation);
    QCOMPARE(ExifOrientation::Read(jpeg), orientation);
    JpegDecoder decoder(jpeg);
    QCOMPARE(decoder.ReadHeader(), QString());
    QCOMPARE(decoder.Orientation(), orientation);
    // Only the readable orientation 6 stands the photo on its side.
    const QSize upright = orientation == 6 ? kMarkedSize.transposed() : kMarkedSize;
    QCOMPARE(decoder.UprightSize(), upright);
    // Damaged Exif data never fails the photo: it shows as stored.
    const JpegDecoder::Result result = decoder.Decode(false);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.image.size(), upright);
}

void DecoderTest::everyCutOfTheExifReadsUpright() {
    // Until its segment is whole, the segment's length runs past the data.
    const QByteArray jpeg = WithOrientation(marked, 6, true);
    // The big-endian length at bytes 4 and 5 counts itself but not the 2-byte marker, so the
    // segment ends at 4 plus that length.
    const qsizetype segmentEnd = 4 + (uchar(jpeg[4]) << 8 | uchar(jpeg[5]));
    // Runs from an empty buffer to four bytes past the segment's end; only cuts that hold the
    // whole segment may read 6.
    for (qsizetype size = 0; size <= segmentEnd + 4; ++size) {
        // A copy of its own, so that a read past the cut lands outside it.
        const QByteArray cut(jpeg.constData(), size);
        QCOMPARE(ExifOrientation::Read(cut), size >= segmentEnd ? 6 : 1);
    }
}

void DecoderTest::loadReportsUprightSize() {
    // Only the header's claimed size changes; reading the header alone never decodes the missing
    // pixels.
    const QByteArray stored = WithClaimedSize(marked, 4000, 3000);
    const QByteArray turnedBytes = WithOrientation(stored, 6);
    JpegDecoder turned(turnedBytes);
    QCOMPARE(turned.ReadHeader(), QString());
    QCOMPARE(turned.UprightSize(), QSize(3000, 4000));
    const QByteArray upsideDownBytes = WithOrientation(stored, 3, true);
    JpegDecoder upsideDown(upsideDownBytes);
    QCOMPARE(upsideDown.ReadHeader(), QString());
    QCOMPARE(upsideDown.UprightSize(), QSize(4000, 3000));
}

// The decoder picks the smallest n/8 whose rounded-up output reaches the minimum in both
// directions, measured upright.
void DecoderTest::scaledDecodeSize_data() {
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("decoded");
    const QSize box(209, 193);
    // 4000 x 3000 at 1/8 is 500 x 375, enough; 2000 x 1500 at 1/8 is 250 x 188, and 188 is below
    // 193.
    QTest::newRow("12 MP for the box: 1/8") << QSize(4000, 3000) << 1 << box << QSize(500, 375);
    QTest::newRow("1/8 too low: 2/8") << QSize(2000, 1500) << 1 << box << QSize(500, 375);
    // 1665 / 8 rounds up to 209 and 1537 / 8 to 193; with 1664 the width is 208, so 2/8 gives 416
    // x 385.
    QTest::newRow("exactly the box at 1/8") << QSize(1665, 1537) << 1 << box << QSize(209, 193);
    QTest::newRow("a pixel narrow at 1/8: 2/8") << QSize(1664, 1537) << 1 << box << QSize(416, 385);
    // 300 x 250 at 6/8 is 225 x 188, short in height; at 7/8 it is 263 x 219. At 220 x 200, 7/8
    // gives 193 x 175, so only full size reaches.
    QTest::newRow("7/8 the first to reach") << QSize(300, 250) << 1 << box << QSize(263, 219);
    QTest::newRow("no scale below full reaches") << QSize(220, 200) << 1 << box << QSize(220, 200);
    QTest::newRow("smaller than the box") << QSize(100, 80) << 1 << box << QSize(100, 80);
    // Upright, 1600 x 1700 tagged 6 is 1700 x 1600, and 1/8 gives 213 x 200; untagged, 1/8 gives
    // 200 x 213, too narrow.
    QTest::newRow("tagged 6: 1/8 reaches upright") << QSize(1600, 1700) << 6 << box << QSize(213, 200);
    QTest::newRow("untagged: the same needs 2/8") << QSize(1600, 1700) << 1 << box << QSize(400, 425);
    // Upright this is 2000 x 4000: 1/8 is 250 x 500, narrower than 300, so 2/8 gives 500 x 1000.
    QTest::newRow("tagged 8: 1/8 too narrow upright") << QSize(4000, 2000) << 8 << QSize(300, 200) << QSize(500, 1000);
    // At 1/8, 375 is below 386, so 2/8 gives 1000 x 750.
    QTest::newRow("box at device pixel ratio 2") << QSize(4000, 3000) << 1 << QSize(418, 386) << QSize(1000, 750);
    QTest::newRow("empty minimum: full size") << QSize(2000, 1500) << 1 << QSize() << QSize(2000, 1500);
    // A minimum with a zero side asks for no scaling.
    QTest::newRow("no height: full size") << QSize(2000, 1500) << 1 << QSize(209, 0) << QSize(2000, 1500);
}

void DecoderTest::scaledDecodeSize() {
    QFETCH(QSize, stored);
    QFETCH(int, orientation);
    QFETCH(QSize, minimum);
    QFETCH(QSize, decoded);
    QByteArray jpeg = StoredPhoto(stored);
    if (orientation != 1)
        jpeg = WithOrientation(jpeg, orientation);
    const JpegDecoder::Result result = JpegDecoder::Decode(jpeg, false, minimum);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.image.size(), decoded);
    QCOMPARE(result.image.format(), QImage::Format_RGB32);
    // JPEG rounding: a flat colour comes back within a few levels.
    const QRgb middle = result.image.pixel(decoded.width() / 2, decoded.height() / 2);
    // Quality-50 encoding and scaling move a flat colour by a few levels; 8 per channel is the
    // margin allowed.
    QVERIFY2(qAbs(qRed(middle) - 40) <= 8 && qAbs(qGreen(middle) - 120) <= 8 && qAbs(qBlue(middle) - 200) <= 8,
             qPrintable(QColor(middle).name()));
}

void DecoderTest::scaledGrayscaleKeeps236Levels() {
    QImage ramp(2000, 1500, QImage::Format_RGB888);
    for (int x = 0; x < ramp.width(); ++x) {
        // Runs from 0 at x = 0 to 255 at x = 1999.
        const int level = x * 255 / (ramp.width() - 1);
        for (int y = 0; y < ramp.height(); ++y)
            ramp.setPixel(x, y, qRgb(level, level, level));
    }
    const QByteArray jpeg = WithOrientation(JpegWriter::Encode(ramp, JpegWriter::Kind::Grayscale), 6);
    // Upright the ramp is 1500 x 2000; 1/8 gives 188 x 250, narrower than 209, so 2/8 gives 375 x
    // 500.
    const JpegDecoder::Result result = JpegDecoder::Decode(jpeg, false, QSize(209, 193));
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.image.size(), QSize(375, 500));
    // A grayscale photo comes back indexed even though no palette was asked for, with a table of
    // grey entries.
    QCOMPARE(result.image.format(), QImage::Format_Indexed8);
    QCOMPARE(result.image.colorCount(), 236);
    for (const QRgb entry : result.image.colorTable())
        QVERIFY(qRed(entry) == qGreen(entry) && qGreen(entry) == qBlue(entry));
    // Turned clockwise, the ramp runs from black at the top to white at the
    // bottom, through most of the levels.
    QVERIFY(qRed(result.image.pixel(187, 2)) < 16);
    QVERIFY(qRed(result.image.pixel(187, 497)) > 240);
    QSet<int> levels;
    for (int y = 0; y < result.image.height(); ++y)
        levels.insert(result.image.pixelIndex(187, y));
    // Over 200 distinct indexes down one 500-row column show the ramp uses most of the 236 levels.
    QVERIFY2(levels.size() > 200, qPrintable(QString::number(levels.size())));
}

void DecoderTest::hugeHeaderIsRefusedAtAnyScale() {
    // At 1/8 it would be 7500 x 7500 and take seconds to fill; the rule goes
    // by the full size, and refuses before any decoding.
    const QByteArray huge = WithClaimedSize(marked, 60000, 60000);
    // The refusal text is compared exactly, for every scale and orientation.
    const QString refusal = QStringLiteral("Out of memory: a photo of 60000 x 60000 pixels is too large to show");
    for (const QSize minimum : {QSize(), QSize(209, 193)}) {
        for (const QByteArray& jpeg : {huge, WithOrientation(huge, 6)}) {
            const JpegDecoder::Result result = JpegDecoder::Decode(jpeg, false, minimum);
            QCOMPARE(result.error, refusal);
            QVERIFY(result.image.isNull());
        }
    }
}

// Runs the tests under a QCoreApplication; decoding and QImage need no GUI application.
QTEST_GUILESS_MAIN(DecoderTest)
#include "tst_decoder.moc"
