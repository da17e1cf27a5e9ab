#pragma once

#include "LoadOutcome.h"

#include <QByteArray>

#include <functional>

// Where the draw gets its photos from: each is made ready away from the
// window thread and handed back to it. The draw asks a few photos ahead, so
// that the next one is ready when the one on display has had its time.
// Used on the window thread only.
class PhotoSource {
public:
    using Delivery = std::function<void(const LoadOutcome& outcome)>;
    using Cancel = std::function<void()>;

    virtual ~PhotoSource() = default;

    // Gets ready to load; raises the failure when it cannot ("Thread
    // creation error: %s"). Called at every Start; only the first that
    // succeeds does anything.
    virtual void Open() = 0;
    // How many photos to ask for ahead of the one on display.
    virtual int Depth() const = 0;
    // Makes the photo file at path ready and hands the outcome to done on
    // the window thread, from its event loop, unless cancel is called first.
    virtual Cancel Load(const QByteArray& path, Delivery done) = 0;
};
