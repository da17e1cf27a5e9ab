#include "RecordArchive.h"

#include "RecordReader.h"
#include "base/FileDescriptor.h"

#include <QDateTime>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kSuffixesAtMost = 1000;

// The evening the record holds, as its first draw's clock read:
// 2026-12-13_20-15-03.
QByteArray TimeStamp(const QByteArray& recordPath, const struct stat& st) {
    const QString format = QStringLiteral("yyyy-MM-dd_HH-mm-ss");
    const Result<RecordReading> reading = RecordReader::Read(recordPath);
    if (reading.Ok() && !reading.Value().winners.empty()) {
        // Kept in its own offset, so that the name shows the time written.
        const QDateTime first = QDateTime::fromString(reading.Value().winners.front().time, Qt::ISODate);
        if (first.isValid())
            return first.toString(format).toLatin1();
    }
    return QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec).toString(format).toLatin1();
}

// Renames from to to, unless to exists. Returns 0, or the error: EEXIST
// where to is taken.
int RenameNoReplace(const QByteArray& from, const QByteArray& to) {
    if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system that takes no such rename: a link, too, fails on a
    // taken name, and leaves the file under both until the old one goes.
    if (link(from.constData(), to.constData()) != 0)
        return errno;
    if (unlink(from.constData()) != 0) {
        const int error = errno;
        unlink(to.constData());
        return error;
    }
    return 0;
}

// Syncs the folder's entries, so that the new name outlives a power cut.
void SyncFolder(const QByteArray& folder) {
    const FileDescriptor dir(open(folder.isEmpty() ? "." : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0)
        fsync(dir.Get());
}

Failure SystemError(int error) {
    return {QString::fromLocal8Bit(std::strerror(error)), error};
}

}  // namespace

Result<QByteArray> RecordArchive::SetAside(const QByteArray& recordPath) {
    struct stat st;
    if (stat(recordPath.constData(), &st) != 0)
        return SystemError(errno);
    if (!S_ISREG(st.st_mode))
        return Failure{QStringLiteral("not a regular file")};

    const QByteArray folder = recordPath.left(recordPath.lastIndexOf('/') + 1);
    QByteArray stem = recordPath.mid(folder.size());
    if (stem.toLower().endsWith(".csv"))
        stem.chop(4);
    const QByteArray base = folder + stem + '-' + TimeStamp(recordPath, st);
    for (int n = 1; n <= kSuffixesAtMost; ++n) {
        const QByteArray path = base + (n == 1 ? QByteArray() : '-' + QByteArray::number(n)) + ".csv";
        const int result = RenameNoReplace(recordPath, path);
        if (result == 0) {
            SyncFolder(folder);
            return path;
        }
        if (result != EEXIST)
            return SystemError(result);
    }
    return Failure{QStringLiteral("%1 names taken").arg(kSuffixesAtMost)};
}
