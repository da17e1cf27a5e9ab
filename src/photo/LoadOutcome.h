#pragma once

#include "ReadyPhoto.h"

#include <QString>

#include <memory>

// What came of loading one photo for the box, and what the raffle does
// about it.
struct LoadOutcome {
    enum class Kind {
        Ready,       // shown as it is
        ReportOnce,  // shown as far as it decoded; the failure is reported the first time it is painted
        EndsDraw,    // the file could not be read or is no JPEG: the draw ends there, with no winner
    };

    Kind kind = Kind::EndsDraw;
    std::shared_ptr<const ReadyPhoto> photo;  // null when the draw ends
    QString failure;                          // empty when ready

    static LoadOutcome Ending(QString failure) { return {Kind::EndsDraw, nullptr, std::move(failure)}; }
};
