#pragma once

#include "photo/PhotoSource.h"

#include <QByteArray>
#include <QByteArrayList>

#include <deque>
#include <memory>

// Stands in for the photo loader in the draw's tests: each photo asked for
// is made ready from its file as the loader makes it, but only when the
// test hands it over, in the order asked. With a pace of zero, each photo
// handed over goes on display at once: the test, not a clock or a thread,
// decides when the draw moves on, and a draw that should have ended is
// shown to have ended by handing over all that is left.
// Used on the window thread only, like the loader.
class HeldPhotos : public PhotoSource {
public:
    void Open() override {}
    int Depth() const override { return 2; }
    Cancel Load(const QByteArray& path, Delivery done) override;

    // Hands over the photo asked for first of those neither handed over nor
    // cancelled; false when there is none.
    bool DeliverNext();
    // Hands over photos until none is waiting, at most most of them;
    // returns how many. A draw still flipping asks for one after another.
    int DeliverAll(int most = 1000);
    // The photos asked for and neither handed over nor cancelled.
    int Waiting() const;
    int Asked() const { return asked; }
    // The paths asked for, in order, handed over or not.
    const QByteArrayList& AskedPaths() const { return askedPaths; }

private:
    struct Pending {
        QByteArray path;
        Delivery done;
        std::shared_ptr<bool> cancelled;
    };

    std::deque<Pending> pending;
    int asked = 0;
    QByteArrayList askedPaths;
};
