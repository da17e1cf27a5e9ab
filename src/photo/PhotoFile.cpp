#include "PhotoFile.h"

#include "base/FileDescriptor.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

PhotoFile::Contents CannotOpen(const QByteArray& path, const QString& reason) {
    return {{}, QStringLiteral("Cannot open file \"%1\". %2").arg(QFile::decodeName(path), reason)};
}

PhotoFile::Contents Failed(const QString& failure) {
    return {{}, failure};
}

}  // namespace

QByteArray PhotoFile::Extension(const QByteArray& path) {
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QByteArray() : name.mid(dot + 1);
}

PhotoFile::Contents PhotoFile::Read(const QByteArray& path) {
    const QByteArray extension = Extension(path);
    const QByteArray lower = extension.toLower();
    if (lower != "jpg" && lower != "jpeg")
        return Failed(QStringLiteral("Unknown picture file extension (.%1)").arg(QFile::decodeName(extension)));

    // Without O_NONBLOCK, opening a FIFO waits for a writer forever.
    const FileDescriptor file(open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.IsOpen()) {
        const int error = errno;
        Contents contents = CannotOpen(path, QString::fromLocal8Bit(strerror(error)));
        struct stat entry;
        contents.gone = error == ENOENT && lstat(path.constData(), &entry) != 0 && errno == ENOENT;
        return contents;
    }
    struct stat st;
    if (fstat(file.Get(), &st) != 0)
        return CannotOpen(path, QString::fromLocal8Bit(strerror(errno)));
    // A device, FIFO or socket has no "whole file" to read: /dev/zero never ends.
    if (!S_ISREG(st.st_mode))
        return CannotOpen(path, QStringLiteral("Not a regular file"));
    // Refused before any memory is taken for it: a sparse file of gigabytes
    // named .JPG would otherwise be read whole, on every thread that meets it.
    if (st.st_size > kLargestPhotoBytes)
        return CannotOpen(path, QStringLiteral("Too large to be a photo"));

    Contents contents;
    const QString outOfMemory = QStringLiteral("Out of memory while expanding memory stream");
    try {
        contents.data.resize(qsizetype(st.st_size));
    } catch (const std::bad_alloc&) {
        return Failed(outOfMemory);
    }
    if (contents.data.isEmpty())
        return contents;

    // One read of the file's length; a file that shrank since its size was
    // taken gives fewer bytes, and one that grew is read only up to that size.
    ssize_t n;
    do {
        n = read(file.Get(), contents.data.data(), size_t(contents.data.size()));
    } while (n < 0 && errno == EINTR);
    if (n != ssize_t(contents.data.size()))
        return Failed(QStringLiteral("Stream read error"));
    return contents;
}
