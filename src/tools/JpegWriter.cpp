/*
 * Encodes a QImage to JPEG in memory with libjpeg: Encode converts it to 8-bit RGB and arms the
 * error handling, and Run sets up the compressor for the Kind, turns each row into gray, RGB or
 * inverted CMYK samples and writes it. Any libjpeg error jumps back out of Run, and Encode then
 * returns an empty array, which Write treats as failure.
 */
#include "JpegWriter.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

struct Errors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's default exit on a fatal error: the jump lands at Run's setjmp, which then
// returns false.
void ErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1);
}

struct Compressor {
    Errors errors{};
    jpeg_compress_struct info{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    ~Compressor() {
        jpeg_destroy_compress(&info);
        free(buffer);
    }
};

bool Run(Compressor& c, const QImage& rgb, JpegWriter::Kind kind, int quality, std::vector<unsigned char>& row) {
    // Everything changed after this point lives in c and row, owned by the caller, so it keeps
    // defined values after a longjmp back here.
    if (setjmp(c.errors.jump))
        return false;
    jpeg_create_compress(&c.info);
    jpeg_mem_dest(&c.info, &c.buffer, &c.size);
    c.info.image_width = JDIMENSION(rgb.width());
    c.info.image_height = JDIMENSION(rgb.height());
    switch (kind) {
    case JpegWriter::Kind::Grayscale:
        c.info.input_components = 1;
        c.info.in_color_space = JCS_GRAYSCALE;
        break;
    case JpegWriter::Kind::AdobeCmyk:
        c.info.input_components = 4;
        c.info.in_color_space = JCS_CMYK;
        break;
    default:
        c.info.input_components = 3;
        c.info.in_color_space = JCS_RGB;
        break;
    }
    jpeg_set_defaults(&c.info);
    jpeg_set_quality(&c.info, quality, TRUE);
    if (kind == JpegWriter::Kind::Progressive)
        jpeg_simple_progression(&c.info);
    // An Adobe marker (written for CMYK by default) tells readers the
    // samples are inverted, as Photoshop stores them.
    jpeg_start_compress(&c.info, TRUE);
    // Four bytes a pixel, enough for any of the three layouts.
    row.resize(size_t(rgb.width()) * 4);
    while (c.info.next_scanline < c.info.image_height) {
        const uchar* src = rgb.constScanLine(int(c.info.next_scanline));
        for (int x = 0; x < rgb.width(); ++x) {
            const int r = src[3 * x], g = src[3 * x + 1], b = src[3 * x + 2];
            switch (kind) {
            case JpegWriter::Kind::Grayscale:
                // Weighted luma: pure red, 255,0,0, gives 76245/1000 = 76.
                row[size_t(x)] = uchar((r * 299 + g * 587 + b * 114) / 1000);
                break;
            case JpegWriter::Kind::AdobeCmyk: {
                // k is what the brightest channel leaves; C, M and Y are each channel's distance
                // below that brightest one, stretched to full range. Example 200,100,50: k 55,
                // scale 200, stored as 255, 128, 64, 200. Black gives scale 0, so there is no
                // division and it is stored as 255,255,255,0.
                const int k = 255 - std::max({r, g, b});
                const int scale = 255 - k;
                uchar* p = &row[size_t(x) * 4];
                // Inverted: 255 means no ink.
                p[0] = uchar(255 - (scale ? (scale - r) * 255 / scale : 0));
                p[1] = uchar(255 - (scale ? (scale - g) * 255 / scale : 0));
                p[2] = uchar(255 - (scale ? (scale - b) * 255 / scale : 0));
                p[3] = uchar(255 - k);
                break;
            }
            default:
                row[size_t(x) * 3] = uchar(r);
                row[size_t(x) * 3 + 1] = uchar(g);
                row[size_t(x) * 3 + 2] = uchar(b);
                break;
            }
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c.info, &p, 1);
    }
    jpeg_finish_compress(&c.info);
    return true;
}

}  // namespace

QByteArray JpegWriter::Encode(const QImage& image, Kind kind, int quality) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    Compressor c;
    c.info.err = jpeg_std_error(&c.errors.manager);
    c.errors.manager.error_exit = ErrorExit;
    std::vector<unsigned char> row;
    if (!Run(c, rgb, kind, quality, row))
        return {};
    // The encoded bytes go into a QByteArray of their own, since c frees its buffer as Encode
    // returns.
    return QByteArray(reinterpret_cast<const char*>(c.buffer), qsizetype(c.size));
}

bool JpegWriter::Write(const QString& path, const QImage& image, Kind kind, int quality) {
    const QByteArray data = Encode(image, kind, quality);
    QFile file(path);
    // With nothing encoded the file is never opened; a short write also counts as failure.
    return !data.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}
