/*
 * Queues each requested photo with its delivery and a shared cancel flag. The real loader runs
 * only when the test calls DeliverNext or DeliverAll, and cancelled requests are skipped without
 * being loaded.
 */
#include "HeldPhotos.h"

#include "draw/DrawModel.h"
#include "photo/PhotoLoader.h"

#include <algorithm>

PhotoSource::Cancel HeldPhotos::Load(const QByteArray& path, Delivery done) {
    auto cancelled = std::make_shared<bool>(false);
    pending.push_back({path, std::move(done), cancelled});
    ++asked;
    askedPaths << path;
    // Cancelling only sets the shared flag: the entry stays queued, and DeliverNext drops it when
    // it reaches the front.
    return [cancelled] { *cancelled = true; };
}

bool HeldPhotos::DeliverNext() {
    while (!pending.empty()) {
        Pending next = std::move(pending.front());
        pending.pop_front();
        if (*next.cancelled)
            continue;
        // The draw tests' box: 209 x 193 at one device pixel a pixel.
        const PhotoCache::Request request{QSize(209, 193), QSize(209, 193), false, DrawModel::StretchesOverBox};
        // The photo is loaded here, on the calling thread, so the delivery has run by the time
        // DeliverNext returns true.
        next.done(PhotoLoader::LoadPhoto(next.path, request));
        return true;
    }
    return false;
}

int HeldPhotos::DeliverAll(int most) {
    int delivered = 0;
    while (delivered < most && DeliverNext())
        ++delivered;
    return delivered;
}

int HeldPhotos::Waiting() const {
    return int(std::count_if(pending.begin(), pending.end(), [](const Pending& p) { return !*p.cancelled; }));
}
