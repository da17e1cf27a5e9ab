#pragma once

#include <QByteArray>

class ListBox;
class PhotoBox;

// What a draw works on, handed to each worker by the window that owns it:
// the two lists and the photo box (window-thread objects, reached only as
// the worker's rules allow) and the folder its photos are read from.
struct DrawStage {
    ListBox* candidates = nullptr;
    ListBox* winners = nullptr;
    PhotoBox* photoBox = nullptr;
    QByteArray photoFolder;  // ends in '/'
};
