#pragma once

#include <QByteArray>

class DecodePool;
class ListBox;
class PhotoBox;

// What a draw works on, handed to each worker by the window that owns it:
// the two lists and the photo box (window-thread objects, reached only as
// the worker's rules allow), the folder its photos are read from, and the
// pool that makes the photos ready while the one before them is on display.
struct DrawStage {
    ListBox* candidates = nullptr;
    ListBox* winners = nullptr;
    PhotoBox* photoBox = nullptr;
    QByteArray photoFolder;  // ends in '/'
    DecodePool* pool = nullptr;
};
