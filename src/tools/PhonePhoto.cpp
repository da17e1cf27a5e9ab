/*
 * Draws a synthetic photo row by row into an RGB888 image, every pixel from the seed alone, so the
 * same arguments always give the same picture. A xorshift generator adds grain to each pixel;
 * Clamp keeps every channel within 0 to 255. Waves depending only on the column are tabulated once
 * before the rows, and the row's waves are computed once per row.
 */
#include "PhonePhoto.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Cheap per-pixel grain; QRandomGenerator would dominate the time.
struct Grain {
    quint32 state;
    // Gives an integer from -amplitude to amplitude: for amplitude 3 the remainder by 7 is 0 to 6,
    // and subtracting 3 gives -3 to 3.
    int Next(int amplitude) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return int(state % quint32(2 * amplitude + 1)) - amplitude;
    }
};

uchar Clamp(int v) {
    return uchar(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

QImage PhonePhoto::Make(QSize size, QColor tone, quint32 seed, Middle middle) {
    QImage image(size, QImage::Format_RGB888);
    Grain grain{seed * 2654435761u + 1};
    const int w = size.width(), h = size.height();
    const double cx = w / 2.0, cy = h / 2.0;
    const double patch = 0.28 * std::min(w, h);
    // The seed varies the wave frequencies: seed 10 gives fx = 0.9 + 3 * 0.15 = 1.35 and fy = 1.1
    // + 0 * 0.2 = 1.1; fx ranges from 0.9 to 1.8, fy from 1.1 to 1.9.
    const double fx = 0.9 + (seed % 7) * 0.15, fy = 1.1 + (seed % 5) * 0.2;
    // A scene: light falling across it, large soft shapes, and texture at a
    // few scales (foliage, fabric, skin). Waves are tabulated per column
    // and per row; sin(a + b) is put together from them.
    std::vector<double> sinX(static_cast<size_t>(w)), cosX(sinX), fineX(sinX), diagonal(static_cast<size_t>(w + h));
    for (int x = 0; x < w; ++x) {
        sinX[size_t(x)] = std::sin(double(x) / w * 9 * fx);
        cosX[size_t(x)] = std::cos(double(x) / w * 9 * fx);
        fineX[size_t(x)] = std::sin(x * 0.31 * fx) * 14;
    }
    // Indexed by x + y, whose largest value is w + h - 2, so w + h entries suffice.
    for (int i = 0; i < w + h; ++i)
        diagonal[size_t(i)] = std::sin(i * 0.09) * 10;
    for (int y = 0; y < h; ++y) {
        uchar* line = image.scanLine(y);
        const double ty = double(y) / h;
        const double bend = std::sin(ty * 5), sinBend = std::sin(bend), cosBend = std::cos(bend);
        const double rows = std::cos(ty * 7 * fy), fineY = std::sin(y * 0.27 * fy);
        const double dy = y - cy;
        for (int x = 0; x < w; ++x) {
            const double dx = x - cx;
            int r, g, b;
            // The patch is a disc whose radius is 0.28 of the shorter side: 840 pixels for a 4000
            // by 3000 image.
            const bool inPatch = dx * dx + dy * dy < patch * patch;
            if (inPatch && middle == Middle::Calm) {
                const int n = grain.Next(3);
                r = tone.red() + n;
                g = tone.green() + n;
                b = tone.blue() + n;
            } else {
                const double tx = double(x) / w;
                // sin(a + b) = sin a cos b + cos a sin b, with a the column's angle and b the
                // row's bend, from the tables rather than a sine per pixel.
                const double shape = (sinX[size_t(x)] * cosBend + cosX[size_t(x)] * sinBend) * rows;
                const double texture = fineX[size_t(x)] * fineY + diagonal[size_t(x + y)];
                const int n = grain.Next(6);
                r = int(110 + 80 * tx + 40 * shape + texture) + n;
                g = int(100 + 60 * ty + 50 * shape - texture) + n;
                b = int(90 + 70 * (1 - tx) - 30 * shape + texture / 2) + n;
                // In a Detailed middle the scene keeps its texture, and each channel is averaged
                // with the tone.
                if (inPatch) {
                    r = (r + tone.red()) / 2;
                    g = (g + tone.green()) / 2;
                    b = (b + tone.blue()) / 2;
                }
            }
            // RGB888 stores three bytes per pixel in red, green, blue order.
            line[3 * x] = Clamp(r);
            line[3 * x + 1] = Clamp(g);
            line[3 * x + 2] = Clamp(b);
        }
    }
    return image;
}
