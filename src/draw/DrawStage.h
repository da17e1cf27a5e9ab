#pragma once

#include <QByteArray>

class DecodePool;
class ListBox;
class PhotoBox;
class WinnerRecord;

// What a draw works on, handed to each worker by the window that owns it:
// the two lists and the photo box (window-thread objects, reached only as
// the worker's rules allow), the folder its photos are read from, the pool
// that makes the photos ready while the one before them is on display, and
// the record on disk that each winner goes to before the winner list.
struct DrawStage {
    ListBox* candidates = nullptr;
    ListBox* winners = nullptr;
    PhotoBox* photoBox = nullptr;
    QByteArray photoFolder;  // ends in '/'
    DecodePool* pool = nullptr;
    WinnerRecord* record = nullptr;
};
