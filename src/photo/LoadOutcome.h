#pragma once

#include "ReadyPhoto.h"
#include "base/Failure.h"

#include <QByteArray>

#include <memory>

// What came of loading one photo for the box, and what the raffle does
// about it.
struct LoadOutcome {
    // Every failure is reported once per file for the whole run.
    enum class Kind {
        Ready,       // shown as it is
        ReportOnce,  // shown as far as it decoded; the failure is reported the first time it is painted
        EndsDraw,    // the file is gone or is no JPEG: the draw ends there, with no winner
        PassedOver,  // no photo can be read from the entry (a FIFO, a device, a link that leads nowhere,
                     // a file too large or unreadable): the draw goes on without it
    };

    Kind kind = Kind::EndsDraw;
    std::shared_ptr<const ReadyPhoto> photo;  // null when the draw ends
    Failure failure;                          // its text empty when ready

    static LoadOutcome Ending(Failure failure) { return {Kind::EndsDraw, nullptr, std::move(failure)}; }
    static LoadOutcome PassingOver(Failure failure) { return {Kind::PassedOver, nullptr, std::move(failure)}; }
    // A load that failed on its way (out of memory for a huge photo, say):
    // shown as nothing, and reported as a photo that would not decode.
    static LoadOutcome Failed(const QByteArray& path, Failure failure) {
        auto nothing = std::make_shared<ReadyPhoto>();
        nothing->path = path;
        return {Kind::ReportOnce, std::move(nothing), std::move(failure)};
    }
};
