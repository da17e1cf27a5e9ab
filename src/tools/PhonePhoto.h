#pragma once

#include <QColor>
#include <QImage>

// A stand-in for a phone camera's photo, for tests and benchmarks: a smooth
// scene with fine texture and sensor grain, so that it compresses and
// decodes like a real photo (about 2.5 MB at 12 megapixels and quality 90),
// with a patch of one tone in the middle that tells photos apart on the
// screen.
class PhonePhoto {
public:
    enum class Middle {
        Calm,      // a patch of one tone
        Detailed,  // as busy as the rest, only tinted by the tone: a real photo has no calm middle
    };

    static QImage Make(QSize size, QColor tone, quint32 seed, Middle middle = Middle::Calm);
};
