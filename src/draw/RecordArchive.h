#pragma once

#include "base/Failure.h"

#include <QByteArray>

// Sets a winner record aside when the raffle starts anew: renames it beside
// itself under the time of its first draw, never deleting, truncating or
// replacing a file. Holds no state: any thread.
class RecordArchive {
public:
    // Renames the record at recordPath, <stem>.csv, to
    // <stem>-<yyyy-MM-dd>_<HH-mm-ss>.csv in the same folder: the first
    // readable winner's time as written, or the file's modification time in
    // local time when there is none. A name already taken gets -2, -3, ...
    // before ".csv". Gives the new path.
    static Result<QByteArray> SetAside(const QByteArray& recordPath);
};
