#include "PhotoFile.h"

#include "ExifOrientation.h"
#include "JpegHeader.h"
#include "Photo.h"
#include "widgets/Failure.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor() {
        if (fd >= 0)
            close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd; }

private:
    int fd;
};

Failure CannotOpen(const QByteArray& path, const QString& reason) {
    return Failure(QStringLiteral("Cannot open file \"%1\". %2").arg(QFile::decodeName(path), reason));
}

}  // namespace

QByteArray PhotoFile::Extension(const QByteArray& path) {
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QByteArray() : name.mid(dot + 1);
}

std::shared_ptr<const Photo> PhotoFile::Load(const QByteArray& path) {
    const QByteArray extension = Extension(path);
    const QByteArray lower = extension.toLower();
    if (lower != "jpg" && lower != "jpeg")
        throw Failure(QStringLiteral("Unknown picture file extension (.%1)").arg(QFile::decodeName(extension)));

    return FromBytes(ReadWhole(path));
}

std::shared_ptr<const Photo> PhotoFile::FromBytes(QByteArray data) {
    auto photo = std::make_shared<Photo>();
    photo->data = std::move(data);
    if (!photo->data.isEmpty()) {
        const QSize stored = JpegHeader::ReadSize(photo->data);
        photo->orientation = ExifOrientation::Read(photo->data);
        const QSize upright = ExifOrientation::UprightSize(stored, photo->orientation);
        photo->width = upright.width();
        photo->height = upright.height();
    }
    return photo;
}

QByteArray PhotoFile::ReadWhole(const QByteArray& path) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer forever.
    const FileDescriptor file(open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0)
        throw CannotOpen(path, QString::fromLocal8Bit(strerror(errno)));
    struct stat st;
    if (fstat(file.Get(), &st) != 0)
        throw CannotOpen(path, QString::fromLocal8Bit(strerror(errno)));
    // A device, FIFO or socket has no "whole file" to read: /dev/zero never ends.
    if (!S_ISREG(st.st_mode))
        throw CannotOpen(path, QStringLiteral("Not a regular file"));

    QByteArray data;
    try {
        if (st.st_size > qint64(std::numeric_limits<qsizetype>::max() / 2))
            throw std::bad_alloc();
        data.resize(qsizetype(st.st_size));
    } catch (const std::bad_alloc&) {
        throw Failure(QStringLiteral("Out of memory while expanding memory stream"));
    }
    if (data.isEmpty())
        return data;

    // One read of the file's length; a file that shrank since its size was
    // taken gives fewer bytes, and one that grew is read only up to that size.
    ssize_t n;
    do {
        n = read(file.Get(), data.data(), size_t(data.size()));
    } while (n < 0 && errno == EINTR);
    if (n != ssize_t(data.size()))
        throw Failure(QStringLiteral("Stream read error"));
    return data;
}
