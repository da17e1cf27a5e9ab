#include "JpegDecoder.h"

#include "ExifOrientation.h"
#include "JpegDecompressor.h"

namespace {
constexpr int kQuantizedColours = 236;
constexpr int kRowsPerRead = 4;
constexpr unsigned int kScaleEighths = 8;
// The byte order of QImage's 32-bit colour, alpha always 0xFF: the form the
// window's painter draws from directly, made by libjpeg's own colour
// conversion with no copy after it.
constexpr J_COLOR_SPACE kRgb32 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;
}  // namespace

JpegDecoder::JpegDecoder(const QByteArray& data) : data(data), jpeg(std::make_unique<JpegDecompressor>()) {}

JpegDecoder::~JpegDecoder() = default;

QString JpegDecoder::ReadHeader() {
    if (!OpenAndReadHeader(*jpeg, data))
        return JpegDecompressor::ErrorText(jpeg->MessageCode());
    headerRead = true;
    orientation = ExifOrientation::Read(data);
    const QSize stored(int(jpeg->Info()->image_width), int(jpeg->Info()->image_height));
    uprightSize = ExifOrientation::UprightSize(stored, orientation);
    return {};
}

// The setjmp alone, for the same reason as in Run.
bool JpegDecoder::OpenAndReadHeader(JpegDecompressor& jpeg, const QByteArray& data) {
    if (setjmp(jpeg.Jump()))
        return false;
    jpeg.Open(data);
    jpeg_read_header(jpeg.Info(), TRUE);
    return true;
}

JpegDecoder::Result JpegDecoder::Decode(const QByteArray& data, bool quantizeColour, QSize minimumSize) {
    JpegDecoder decoder(data);
    if (const QString failure = decoder.ReadHeader(); !failure.isEmpty())
        return {QImage(), failure};
    return decoder.Decode(quantizeColour, minimumSize);
}

JpegDecoder::Result JpegDecoder::Decode(bool quantizeColour, QSize minimumSize) {
    Result result;
    std::vector<unsigned char> scratch;
    switch (Run(*jpeg, data, headerRead, quantizeColour, minimumSize, orientation, result.image, scratch)) {
    case Outcome::Done:
        break;
    case Outcome::LibraryError:
        result.error = JpegDecompressor::ErrorText(jpeg->MessageCode());
        if (!result.image.isNull())
            WhitenFrom(result.image, int(jpeg->Info()->output_scanline));
        break;
    case Outcome::TooLarge:
        result.error = TooLargeText(*jpeg);
        result.image = QImage();
        return result;
    }
    if (!result.image.isNull() && orientation != ExifOrientation::kUpright) {
        result.image = ExifOrientation::Upright(result.image, orientation);
        if (result.image.isNull())
            result.error = TooLargeText(*jpeg);
    }
    return result;
}

QString JpegDecoder::TooLargeText(JpegDecompressor& jpeg) {
    return QStringLiteral("Out of memory: a photo of %1 x %2 pixels is too large to show")
        .arg(jpeg.Info()->image_width)
        .arg(jpeg.Info()->image_height);
}

// Everything between the setjmp and the end of libjpeg's work. It makes no
// object with a destructor: what outlives a jump (the image, the scratch row,
// the decompressor) belongs to the caller.
JpegDecoder::Outcome JpegDecoder::Run(JpegDecompressor& jpeg, const QByteArray& data, bool headerRead,
                                      bool quantizeColour, QSize minimumSize, int orientation, QImage& image,
                                      std::vector<unsigned char>& scratch) {
    if (setjmp(jpeg.Jump()))
        return Outcome::LibraryError;
    jpeg_decompress_struct* info = jpeg.Info();
    if (!headerRead) {
        // An empty file has no header to read ahead: libjpeg's own error for it.
        jpeg.Open(data);
        jpeg_read_header(info, TRUE);
    }
    Configure(jpeg, quantizeColour);
    // Judged on 3 bytes a pixel, as libjpeg's own RGB takes, so that the
    // form the picture is kept in moves no limit.
    const qint64 bytesPerPixel = info->quantize_colors ? 1 : 3;
    if (qint64(info->image_width) * info->image_height * bytesPerPixel > kMaxImageBytes)
        return Outcome::TooLarge;
    ChooseScale(jpeg, minimumSize, orientation);

    jpeg_start_decompress(info);
    if (!Allocate(jpeg, image))
        return Outcome::TooLarge;

    const bool cmyk = info->out_color_space == JCS_CMYK;
    if (cmyk)
        scratch.resize(size_t(info->output_width) * 4);
    const qsizetype stride = image.bytesPerLine();
    unsigned char* bits = image.bits();
    while (info->output_scanline < info->output_height) {
        if (cmyk) {
            JSAMPROW row = scratch.data();
            const JDIMENSION y = info->output_scanline;
            if (jpeg_read_scanlines(info, &row, 1) == 1)
                ConvertCmykRow(row, bits + y * stride, int(info->output_width), info->saw_Adobe_marker);
            continue;
        }
        // Straight into the image's own rows.
        JSAMPROW rows[kRowsPerRead];
        const JDIMENSION y = info->output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(kRowsPerRead, info->output_height - y);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = bits + (y + i) * stride;
        jpeg_read_scanlines(info, rows, count);
    }
    jpeg_finish_decompress(info);
    return Outcome::Done;
}

void JpegDecoder::Configure(JpegDecompressor& jpeg, bool quantizeColour) {
    jpeg_decompress_struct* info = jpeg.Info();
    info->dct_method = JDCT_FLOAT;
    info->do_fancy_upsampling = TRUE;
    info->do_block_smoothing = TRUE;
    info->buffered_image = FALSE;

    bool quantize = false;
    switch (info->jpeg_color_space) {
    case JCS_GRAYSCALE:
        info->out_color_space = JCS_GRAYSCALE;
        quantize = true;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        // libjpeg cannot turn these into RGB itself; we do, row by row.
        info->out_color_space = JCS_CMYK;
        break;
    default:
        // Anything else that is not three components fails here with
        // libjpeg's own error for the conversion. The quantiser takes RGB.
        quantize = quantizeColour;
        info->out_color_space = quantize ? JCS_RGB : kRgb32;
        break;
    }
    if (quantize) {
        info->quantize_colors = TRUE;
        info->desired_number_of_colors = kQuantizedColours;
        info->dither_mode = JDITHER_FS;
        info->two_pass_quantize = TRUE;
    }
}

// libjpeg scales in the inverse DCT itself, so a reduced decode skips most of
// the work rather than throwing pixels away afterwards. Below 8/8 it uses its
// scaled integer transforms whatever dct_method says; at 8/8 the float one.
void JpegDecoder::ChooseScale(JpegDecompressor& jpeg, QSize minimumSize, int orientation) {
    jpeg_decompress_struct* info = jpeg.Info();
    info->scale_denom = kScaleEighths;
    if (!minimumSize.isEmpty()) {
        for (unsigned int eighths = 1; eighths < kScaleEighths; ++eighths) {
            info->scale_num = eighths;
            jpeg_calc_output_dimensions(info);
            const QSize output(int(info->output_width), int(info->output_height));
            const QSize upright = ExifOrientation::UprightSize(output, orientation);
            if (upright.width() >= minimumSize.width() && upright.height() >= minimumSize.height())
                return;
        }
    }
    info->scale_num = kScaleEighths;
    jpeg_calc_output_dimensions(info);
}

bool JpegDecoder::Allocate(JpegDecompressor& jpeg, QImage& image) {
    jpeg_decompress_struct* info = jpeg.Info();
    const int width = int(info->output_width);
    const int height = int(info->output_height);
    if (info->quantize_colors) {
        image = QImage(width, height, QImage::Format_Indexed8);
        if (image.isNull())
            return false;
        QList<QRgb> table(info->actual_number_of_colors);
        for (int i = 0; i < info->actual_number_of_colors; ++i) {
            const int r = info->colormap[0][i];
            const int g = info->out_color_components > 1 ? info->colormap[1][i] : r;
            const int b = info->out_color_components > 2 ? info->colormap[2][i] : r;
            table[i] = qRgb(r, g, b);
        }
        image.setColorTable(table);
        return true;
    }
    image = QImage(width, height, QImage::Format_RGB32);
    return !image.isNull();
}

// Adobe writes CMYK inverted (0 = full ink); libjpeg hands the samples over
// as stored, so the Adobe marker tells which way round they are.
void JpegDecoder::ConvertCmykRow(const unsigned char* cmyk, unsigned char* rgb32, int width, bool inverted) {
    QRgb* out = reinterpret_cast<QRgb*>(rgb32);
    for (int x = 0; x < width; ++x, cmyk += 4) {
        int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
    }
}

// Rows that a failure left undecoded show white.
void JpegDecoder::WhitenFrom(QImage& image, int row) {
    if (row >= image.height())
        return;
    int white = 255;
    if (image.format() == QImage::Format_Indexed8) {
        QList<QRgb> table = image.colorTable();
        white = int(table.indexOf(qRgb(255, 255, 255)));
        if (white < 0) {
            if (table.size() >= 256)
                return;
            white = int(table.size());
            table.append(qRgb(255, 255, 255));
            image.setColorTable(table);
        }
    }
    unsigned char* bits = image.bits();
    for (int y = row; y < image.height(); ++y)
        memset(bits + y * image.bytesPerLine(), white, size_t(image.bytesPerLine()));
}
