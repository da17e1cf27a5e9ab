// The photo box against plain libjpeg on the same files: load (read and
// header), first-draw decode (at full size, and for the box), repaint of a
// decoded stretched photo, and the memory a shown 12-megapixel photo takes.

#include "JpegWriter.h"
#include "ProcessStatus.h"
#include "photo/JpegDecoder.h"
#include "photo/PhotoCache.h"
#include "photo/PhotoLoader.h"
#include "photo/PhotoView.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <jpeglib.h>
#include <unistd.h>
#include <vector>

namespace {

// Red rises from left to right, blue falls from top to bottom and green follows x + y. Each
// channel gets the same grain of -10..10 (bounded(21) minus 10) and is clamped to 0..255, so at x
// = 2000 of 4000 red is 127 plus grain. The seed makes each fixture the same on every run.
QImage Scene(QSize size, quint32 seed) {
    // Smooth shapes with grain, compressing like a photo: about 1.5 MB at 12 MP.
    QImage image(size, QImage::Format_RGB888);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            const int grain = int(random.bounded(21)) - 10;
            line[3 * x] = uchar(qBound(0, x * 255 / size.width() + grain, 255));
            line[3 * x + 1] = uchar(qBound(0, (x + y) * 127 / size.height() / 2 + 60 + grain, 255));
            line[3 * x + 2] = uchar(qBound(0, 255 - y * 255 / size.height() + grain, 255));
        }
    }
    return image;
}

// Four JPEGs written once into a temporary folder that lives as long as this object. Paths are
// kept as encoded bytes because ReadPlain and the loader take byte paths.
struct Fixtures {
    QTemporaryDir dir;
    QByteArray colour, progressive, grayscale, colour24;

    Fixtures() {
        const QByteArray base = QFile::encodeName(dir.path()) + '/';
        colour = base + "colour-12mp.JPG";
        progressive = base + "progressive-6mp.JPG";
        grayscale = base + "grayscale-12mp.JPG";
        colour24 = base + "colour-24mp.JPG";
        Write(colour, JpegWriter::Encode(Scene(QSize(4000, 3000), 1), JpegWriter::Kind::Colour, 80));
        Write(progressive, JpegWriter::Encode(Scene(QSize(3000, 2000), 2), JpegWriter::Kind::Progressive, 75));
        Write(grayscale, JpegWriter::Encode(Scene(QSize(4000, 3000), 3), JpegWriter::Kind::Grayscale, 75));
        Write(colour24, JpegWriter::Encode(Scene(QSize(6000, 4000), 4), JpegWriter::Kind::Colour, 80));
    }
    static void Write(const QByteArray& path, const QByteArray& data) {
        QFile file(QFile::decodeName(path));
        file.open(QIODevice::WriteOnly);
        file.write(data);
    }
};

// A function-local static, so the fixtures are made on the first call and the folder is removed
// only at exit. main calls it before anything is timed.
Fixtures& Files() {
    static Fixtures fixtures;
    return fixtures;
}

// The size comes from seeking to the end, and then one pread from offset 0 fills the buffer.
// Qt::Uninitialized skips zero-filling the bytes that the read overwrites.
QByteArray ReadPlain(const QByteArray& path) {
    const int fd = open(path.constData(), O_RDONLY);
    QByteArray data(lseek(fd, 0, SEEK_END), Qt::Uninitialized);
    pread(fd, data.data(), size_t(data.size()), 0);
    close(fd);
    return data;
}

// Plain libjpeg: the baseline of both load and decode.
struct PlainJpeg {
    // Both start zero-initialised. errors must live as long as info, because info.err points at
    // it.
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    explicit PlainJpeg(const QByteArray& data) {
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()), static_cast<unsigned long>(data.size()));
        // Stops after the header, so callers can still set decode options before
        // jpeg_start_decompress.
        jpeg_read_header(&info, TRUE);
    }
    ~PlainJpeg() { jpeg_destroy_decompress(&info); }
};

void BM_PlainReadAndHeader(benchmark::State& state) {
    for (auto _ : state) {
        const QByteArray data = ReadPlain(Files().colour);
        PlainJpeg jpeg(data);
        benchmark::DoNotOptimize(jpeg.info.image_width);
    }
    // In decimal megabytes (1e6), unlike the MiB counters of the memory benchmark.
    state.counters["file_MB"] = double(QFile(QFile::decodeName(Files().colour)).size()) / 1e6;
}

// Making a photo ready for the box as each showing of a changed file does:
// read, header, decode for the box. Against the plain read and header, and
// the plain full decode below.
const PhotoCache::Request kStretchedRequest{QSize(209, 193), QSize(209, 193), false,
                                            [](int, int, int, int) { return true; }};

// No cache is given, so each iteration reads and decodes the file anew.
void BM_PrepareForBox(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(PhotoLoader::LoadPhoto(Files().colour, kStretchedRequest));
}

// A showing of an unchanged file: a look at the file and the kept picture.
void BM_PrepareKept(benchmark::State& state) {
    PhotoCache cache;
    // The untimed first load fills the cache, so every timed call finds the picture already kept.
    PhotoLoader::LoadPhoto(Files().colour, kStretchedRequest, &cache);
    for (auto _ : state)
        benchmark::DoNotOptimize(PhotoLoader::LoadPhoto(Files().colour, kStretchedRequest, &cache));
}

// The baseline uses the float DCT, fancy upsampling and block smoothing. A grayscale file also
// goes through libjpeg's two-pass quantizer to 236 colours with Floyd–Steinberg dithering, so
// grayscale is timed as a palette decode.
void PlainDecode(benchmark::State& state, const QByteArray& path) {
    const QByteArray data = ReadPlain(path);
    for (auto _ : state) {
        PlainJpeg jpeg(data);
        jpeg.info.dct_method = JDCT_FLOAT;
        jpeg.info.do_fancy_upsampling = TRUE;
        jpeg.info.do_block_smoothing = TRUE;
        if (jpeg.info.jpeg_color_space == JCS_GRAYSCALE) {
            jpeg.info.quantize_colors = TRUE;
            jpeg.info.desired_number_of_colors = 236;
            jpeg.info.dither_mode = JDITHER_FS;
            jpeg.info.two_pass_quantize = TRUE;
        }
        jpeg_start_decompress(&jpeg.info);
        // Rows are rounded up to a multiple of 4 bytes: 4000 × 3 = 12000 stays as it is, while 209
        // × 3 = 627 would become 628.
        const size_t stride = (size_t(jpeg.info.output_width) * size_t(jpeg.info.output_components) + 3) & ~size_t(3);
        unsigned char* pixels = static_cast<unsigned char*>(malloc(stride * jpeg.info.output_height));
        while (jpeg.info.output_scanline < jpeg.info.output_height) {
            JSAMPROW rows[4];
            const JDIMENSION y = jpeg.info.output_scanline;
            // Up to four rows are read per call, and the last batch is clamped; a height of 193
            // would end with a batch of one row.
            const JDIMENSION count = std::min<JDIMENSION>(4, jpeg.info.output_height - y);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = pixels + (y + i) * stride;
            jpeg_read_scanlines(&jpeg.info, rows, count);
        }
        jpeg_finish_decompress(&jpeg.info);
        benchmark::DoNotOptimize(pixels[0]);
        free(pixels);
    }
}

// The file is read once outside the timed loop, so only decoding is timed. The false is the
// palette flag, left off. The width and height counters report the size of the last decode,
// whatever size the decoder chose.
void OurDecode(benchmark::State& state, const QByteArray& path, QSize minimumSize = QSize()) {
    const QByteArray data = ReadPlain(path);
    QSize decoded;
    for (auto _ : state) {
        JpegDecoder::Result result = JpegDecoder::Decode(data, false, minimumSize);
        benchmark::DoNotOptimize(result.image.constBits());
        decoded = result.image.size();
    }
    state.counters["width"] = decoded.width();
    state.counters["height"] = decoded.height();
}

// What a stretched photo needs: at least the box, in device pixels.
constexpr QSize kBoxSize(209, 193);

void BM_PlainDecodeColour(benchmark::State& s) { PlainDecode(s, Files().colour); }
void BM_DecodeColour(benchmark::State& s) { OurDecode(s, Files().colour); }
void BM_DecodeColourForBox(benchmark::State& s) { OurDecode(s, Files().colour, kBoxSize); }
void BM_DecodeColour24ForBox(benchmark::State& s) { OurDecode(s, Files().colour24, kBoxSize); }
void BM_PlainDecodeProgressive(benchmark::State& s) { PlainDecode(s, Files().progressive); }
void BM_DecodeProgressive(benchmark::State& s) { OurDecode(s, Files().progressive); }
void BM_PlainDecodeGrayscale(benchmark::State& s) { PlainDecode(s, Files().grayscale); }
void BM_DecodeGrayscale(benchmark::State& s) { OurDecode(s, Files().grayscale); }

// Loading and Show happen once before the loop, so only rendering the already decoded photo into a
// box-sized target is timed.
void BM_RepaintDecodedStretched(benchmark::State& state) {
    QWidget window;
    PhotoView box(&window, QRect(240, 128, 209, 193));
    box.Show(PhotoLoader::LoadPhoto(Files().colour, kStretchedRequest).photo, {});
    QImage target(209, 193, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        box.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}

// Peak memory of showing one photo, measured in a child process of its
// own so that nothing else of the benchmarks counts.
int MeasurePeak(const char* path) {
    QWidget window;
    PhotoView box(&window, QRect(240, 128, 209, 193));
    QImage target(209, 193, QImage::Format_ARGB32_Premultiplied);
    // A first render before the reset, so the widget's first paint does not count towards the
    // peak.
    box.render(&target);
    FILE* clear = fopen("/proc/self/clear_refs", "w");  // restart the high-water mark
    fputs("5", clear);
    fclose(clear);
    // The resident size just after the reset. The printed figure is the peak minus this, in kB,
    // and the parent reads it from stdout.
    const long before = ProcessStatusKb("VmRSS:");
    box.Show(PhotoLoader::LoadPhoto(path, kStretchedRequest).photo, {});
    box.render(&target);
    printf("%ld\n", ProcessStatusKb("VmHWM:") - before);
    return 0;
}

void BM_PeakMemoryShowingColour(benchmark::State& state) {
    double peakMb = 0;
    for (auto _ : state) {
        QProcess child;
        // Runs this same program with --peak and the fixture's path. The child opens the file the
        // parent made, which exists as long as the parent's fixtures do. The wait is at most 60 s.
        child.start(QCoreApplication::applicationFilePath(), {"--peak", QFile::decodeName(Files().colour)});
        child.waitForFinished(60000);
        // Converts the child's kB to MiB.
        peakMb = child.readAllStandardOutput().trimmed().toDouble() / 1024.0;
    }
    // The decode part of the comparison is 4000 × 3000 × 3 = 36,000,000 bytes, about 34.3 MiB,
    // added to the file's size.
    const double fileMb = double(QFile(QFile::decodeName(Files().colour)).size()) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = peakMb;
    // What the file and a full-size decode would take.
    state.counters["full_decode_MiB"] = fileMb + 4000.0 * 3000.0 * 3 / (1024.0 * 1024.0);
}

BENCHMARK(BM_PlainReadAndHeader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareForBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareKept)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainDecodeColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeColourForBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeColour24ForBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDecodeProgressive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeProgressive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDecodeGrayscale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeGrayscale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintDecodedStretched)->Unit(benchmark::kMicrosecond);
// A single iteration, since each one starts a whole process.
BENCHMARK(BM_PeakMemoryShowingColour)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication exists, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Checked before benchmark::Initialize, so a child only measures and never builds fixtures or
    // runs benchmarks.
    if (argc == 3 && strcmp(argv[1], "--peak") == 0)
        return MeasurePeak(argv[2]);
    benchmark::Initialize(&argc, argv);
    Files();  // the fixtures, made before anything is timed
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
