#include "ReadyPhotoStore.h"

#include "ReadyPhoto.h"
#include "base/FileDescriptor.h"
#include "base/TaskPool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <vector>

namespace {

// A file: this header, the pixels row by row, and the mark again, so that
// a file cut short or filled with zeros by a crash is told at once.
constexpr char kMark[8] = {'R', 'E', 'A', 'D', 'Y', 'P', 'X', '1'};
struct Header {
    char mark[8];
    qint32 width;
    qint32 height;
    qint32 bytesPerLine;
    qint32 naturalWidth;
    qint32 naturalHeight;
    qint32 stretch;
    char reserved[32];
};
static_assert(sizeof(Header) == 64, "the pixels start 64 bytes in, aligned for any row");

qint64 FileBytes(const Header& header) {
    return qint64(sizeof(Header)) + qint64(header.bytesPerLine) * header.height + qint64(sizeof kMark);
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd, at, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        at += written;
        size -= size_t(written);
    }
    return true;
}

// A thread of its own for letting go of pictures' memory: the window
// thread lets go of most pictures, the one shown last, and freeing a
// picture of the box's size may give its pages back to the system, which
// holds a thread for milliseconds. Not behind the decodes: a picture let
// go of still counts in the program's memory until it is freed. Never
// destroyed: a picture may be let go of up to the program's end.
TaskPool* Releaser() {
    static TaskPool* const pool = []() -> TaskPool* {
        try {
            return new TaskPool("release", 1, TaskPool::Priority::Normal, TaskPool::AtClose::DropWaiting);
        } catch (...) {
            return nullptr;
        }
    }();
    return pool;
}

void Release(void* pixels) {
    if (TaskPool* pool = Releaser())
        pool->Run([pixels] { free(pixels); });
    else
        free(pixels);
}

}  // namespace

ReadyPhotoStore::ReadyPhotoStore(QString folder, qint64 budgetBytes, FreeSpace freeSpace)
    : folder(std::move(folder)), budget(budgetBytes), freeSpace(std::move(freeSpace)) {
    // Made with the store, on the window thread, as a pool must be: the
    // first picture let go of may be on a decode thread.
    Releaser();
}

ReadyPhotoStore::~ReadyPhotoStore() = default;

QString ReadyPhotoStore::DefaultFolder() {
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || QDir::isRelativePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + QStringLiteral("/photo-raffle");
}

qint64 ReadyPhotoStore::DiskFree(const QString& path) {
    struct statvfs disk;
    if (statvfs(QFile::encodeName(path).constData(), &disk) != 0)
        return -1;
    return qint64(disk.f_bavail) * qint64(disk.f_frsize);
}

QString ReadyPhotoStore::FileFor(const Key& key) const {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(key.path);
    const qint64 numbers[] = {qint64(key.identity.device), qint64(key.identity.inode), qint64(key.identity.size),
                              key.identity.modifiedNs, key.box.width(), key.box.height(), key.deviceBox.width(),
                              key.deviceBox.height(), key.quantizeColour};
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(numbers), sizeof numbers));
    return folder + u'/' + QString::fromLatin1(hash.result().toHex()) + QStringLiteral(".px");
}

bool ReadyPhotoStore::Keeps(const Key& key, const ReadyPhoto& photo) {
    return photo.stretch && photo.image.format() == QImage::Format_RGB32 && photo.image.size() == key.deviceBox &&
           !key.deviceBox.isEmpty();
}

bool ReadyPhotoStore::Has(const Key& key) const {
    if (!on)
        return false;
    struct stat st;
    return stat(QFile::encodeName(FileFor(key)).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

std::shared_ptr<const ReadyPhoto> ReadyPhotoStore::Find(const Key& key) {
    if (!on)
        return nullptr;
    const QByteArray file = QFile::encodeName(FileFor(key));
    FileDescriptor fd(open(file.constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen())
        return nullptr;
    struct stat st;
    Header header;
    const bool whole = fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
                       pread(fd.Get(), &header, sizeof header, 0) == ssize_t(sizeof header) &&
                       memcmp(header.mark, kMark, sizeof kMark) == 0 && header.width == key.deviceBox.width() &&
                       header.height == key.deviceBox.height() && header.bytesPerLine >= header.width * 4 &&
                       st.st_size == FileBytes(header);
    if (!whole) {
        unlink(file.constData());
        return nullptr;
    }
    // Read in here, off the window thread, so that the paint meets no page
    // fault. The pixels are copied out of the file's mapping into memory of
    // the program's own: the paint copies them on into the window's buffer,
    // and out of a file's mapping that copy took several times as long (at
    // 3840 x 2160, 1.4 ms against 0.18 ms, and up to 6 ms). The copy is the
    // program's own: pixels that read() put in its memory were as slow to
    // paint the first time (up to 12 ms).
    void* address = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd.Get(), 0);
    if (address == MAP_FAILED)
        return nullptr;
    const uchar* bytes = static_cast<const uchar*>(address);
    const bool marked = memcmp(bytes + st.st_size - sizeof kMark, kMark, sizeof kMark) == 0;
    const size_t pixelBytes = size_t(header.bytesPerLine) * size_t(header.height);
    uchar* pixels = marked ? static_cast<uchar*>(malloc(pixelBytes)) : nullptr;
    if (pixels)
        memcpy(pixels, bytes + sizeof(Header), pixelBytes);
    munmap(address, size_t(st.st_size));
    if (!marked)
        unlink(file.constData());
    if (!pixels)
        return nullptr;
    // The most recently shown are the last to go.
    futimens(fd.Get(), nullptr);
    auto photo = std::make_shared<ReadyPhoto>();
    photo->path = key.path;
    photo->naturalSize = QSize(header.naturalWidth, header.naturalHeight);
    photo->stretch = header.stretch != 0;
    photo->image = QImage(pixels, header.width, header.height, header.bytesPerLine, QImage::Format_RGB32, Release,
                          pixels);
    return photo;
}

bool ReadyPhotoStore::Keep(const Key& key, const ReadyPhoto& photo) {
    if (!on || !Keeps(key, photo))
        return false;
    {
        std::lock_guard lock(mutex);
        if (!folderMade) {
            const QByteArray path = QFile::encodeName(folder);
            const QFileInfo info(folder);
            if (info.exists() && !info.isDir()) {
                TurnOff(QString::fromLocal8Bit(strerror(ENOTDIR)));
                return false;
            }
            if (!info.exists()) {
                QDir().mkpath(QFileInfo(folder).path());
                if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
                    TurnOff(QString::fromLocal8Bit(strerror(errno)));
                    return false;
                }
            }
            folderMade = true;
            Clean();
        }
        if (!MakeRoom(qint64(sizeof(Header)) + photo.image.sizeInBytes() + qint64(sizeof kMark)))
            return false;
    }
    const QString name = FileFor(key);
    const QByteArray part = QFile::encodeName(name + QStringLiteral(".part%1").arg(quintptr(&photo), 0, 16));
    FileDescriptor fd(open(part.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd.IsOpen()) {
        TurnOff(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    Header header{};
    memcpy(header.mark, kMark, sizeof kMark);
    header.width = photo.image.width();
    header.height = photo.image.height();
    header.bytesPerLine = int(photo.image.bytesPerLine());
    header.naturalWidth = photo.naturalSize.width();
    header.naturalHeight = photo.naturalSize.height();
    header.stretch = photo.stretch;
    const bool written = WriteAll(fd.Get(), &header, sizeof header) &&
                         WriteAll(fd.Get(), photo.image.constBits(), size_t(photo.image.sizeInBytes())) &&
                         WriteAll(fd.Get(), kMark, sizeof kMark);
    const int writeError = written ? 0 : errno;
    const int closeError = fd.Close();
    if (!written || closeError != 0 || rename(part.constData(), QFile::encodeName(name).constData()) != 0) {
        const int error = writeError ? writeError : closeError ? closeError : errno;
        unlink(part.constData());
        TurnOff(QString::fromLocal8Bit(strerror(error)));
        return false;
    }
    std::lock_guard lock(mutex);
    bytesWritten += FileBytes(header);
    if (bytesWritten > budget / 10)
        Clean();
    return true;
}

void ReadyPhotoStore::TurnOff(const QString& why) {
    if (on.exchange(false))
        fprintf(stderr, "photo-raffle: not keeping prepared photos in %s: %s\n", qPrintable(folder), qPrintable(why));
}

bool ReadyPhotoStore::MakeRoom(qint64 bytes) {
    const qint64 free = freeSpace(folder);
    if (free < 0 || free - bytes >= kLeftFreeBytes)
        return true;
    Clean(kLeftFreeBytes + bytes - free);
    const qint64 freed = freeSpace(folder);
    if (freed < 0 || freed - bytes >= kLeftFreeBytes)
        return true;
    TurnOff(QStringLiteral("less than %1 GB would be left free on the disk").arg(kLeftFreeBytes >> 30));
    return false;
}

void ReadyPhotoStore::Clean(qint64 shortBy) {
    bytesWritten = 0;
    QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.px"), QStringLiteral("*.px.part*")},
                                                  QDir::Files | QDir::Hidden, QDir::Time | QDir::Reversed);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::vector<QFileInfo> kept;
    qint64 total = 0;
    for (const QFileInfo& file : files) {
        // A part left by a run that ended while writing it; one being
        // written now is younger than a minute.
        if (file.fileName().contains(QStringLiteral(".part"))) {
            if (file.lastModified().secsTo(now) > 60)
                QFile::remove(file.filePath());
            continue;
        }
        kept.push_back(file);
        total += file.size();
    }
    // Oldest first: down to nine tenths, so that the next few photos fit.
    const qint64 limit = std::min(budget - budget / 10, total - shortBy);
    for (const QFileInfo& file : kept) {
        if (total <= limit)
            break;
        if (QFile::remove(file.filePath()))
            total -= file.size();
    }
}
