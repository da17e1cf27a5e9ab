#pragma once

#include <QByteArray>

#include <cstdint>

// A loaded photo: the whole file as read, its Exif orientation, and its
// size as it is meant to be seen: the JPEG frame size, with width and height
// swapped when the orientation stands the picture on its side (0 x 0 for an
// empty file). The fit rule and the centring go by this upright size. Never
// changed once made, so threads can share it freely.
struct Photo {
    QByteArray data;
    int32_t width = 0;
    int32_t height = 0;
    int orientation = 1;
};
