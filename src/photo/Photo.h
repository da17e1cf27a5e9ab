#pragma once

#include <QByteArray>

#include <cstdint>

// A loaded photo: the whole file as read, and the frame size from its JPEG
// header (0 x 0 for an empty file). Never changed once made, so threads can
// share it freely.
struct Photo {
    QByteArray data;
    int32_t width = 0;
    int32_t height = 0;
};
