#include "ReadyPhotoStore.h"

#include "ReadyPhoto.h"
#include "base/FileDescriptor.h"
#include "base/TaskPool.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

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
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <vector>

namespace {

// A file: this header, the pixels row by row, and the mark again, so that
// a file cut short or filled with zeros by a crash is told at once.
constexpr char kMark[8] = {'R', 'E', 'A', 'D', 'Y', 'P', 'X', '2'};
struct Header {
    char mark[8];
    qint32 width;
    qint32 height;
    qint32 bytesPerLine;
    qint32 naturalWidth;
    qint32 naturalHeight;
    qint32 stretch;
    char key[20];  // the digest of the key the picture was made for
    char reserved[4];
    quint64 pixelsHash;  // XXH3 of the pixels
};
static_assert(sizeof(Header) == 64, "the pixels start 64 bytes in, aligned for any row");

quint64 PixelsHash(const void* pixels, size_t bytes) {
    return XXH3_64bits(pixels, bytes);
}

// Reads size bytes at offset whole; false when fewer came (the file was
// cut short meanwhile) or the read failed.
bool ReadAllAt(int fd, void* data, size_t size, off_t offset) {
    char* at = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = pread(fd, at, size, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        size -= size_t(got);
        offset += got;
    }
    return true;
}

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

QByteArray ReadyPhotoStore::Digest(const Key& key) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(key.path);
    const qint64 numbers[] = {qint64(key.identity.device), qint64(key.identity.inode), qint64(key.identity.size),
                              key.identity.modifiedNs, key.identity.changedNs, key.box.width(), key.box.height(),
                              key.deviceBox.width(), key.deviceBox.height(), key.quantizeColour};
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(numbers), sizeof numbers));
    hash.addData(key.sample);
    return hash.result();
}

QString ReadyPhotoStore::FileFor(const Key& key) const {
    return folder + u'/' + QString::fromLatin1(Digest(key).toHex()) + QStringLiteral(".px");
}

std::optional<QByteArray> ReadyPhotoStore::SampleOf(const QByteArray& path, const FileIdentity& identity) {
    const FileDescriptor fd(open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st;
    if (!fd.IsOpen() || fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || FileIdentity::From(st) != identity)
        return std::nullopt;
    const qint64 head = std::min<qint64>(st.st_size, kSampleBytes);
    const qint64 tail = std::min<qint64>(st.st_size - head, kSampleBytes);
    QByteArray bytes(head + tail, Qt::Uninitialized);
    if (!ReadAllAt(fd.Get(), bytes.data(), size_t(head), 0) ||
        !ReadAllAt(fd.Get(), bytes.data() + head, size_t(tail), off_t(st.st_size - tail)))
        return std::nullopt;
    const XXH128_hash_t hash = XXH3_128bits(bytes.constData(), size_t(bytes.size()));
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    return QByteArray(reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest);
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
    const QByteArray digest = Digest(key);
    const QByteArray file = QFile::encodeName(folder + u'/' + QString::fromLatin1(digest.toHex()) + QStringLiteral(".px"));
    // Not blocking: a FIFO in the file's place would hold a decode thread,
    // and the window's close with it, for good.
    FileDescriptor fd(open(file.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.IsOpen())
        return nullptr;
    struct stat st;
    Header header;
    const bool whole = fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
                       ReadAllAt(fd.Get(), &header, sizeof header, 0) &&
                       memcmp(header.mark, kMark, sizeof kMark) == 0 &&
                       memcmp(header.key, digest.constData(), sizeof header.key) == 0 &&
                       header.width == key.deviceBox.width() && header.height == key.deviceBox.height() &&
                       header.bytesPerLine >= header.width * 4 && st.st_size == FileBytes(header);
    // Read, not mapped: a file another program cuts short while it is
    // read gives fewer bytes here, where a mapping would end the program
    // with SIGBUS. Read in here, off the window thread, into memory of the
    // program's own, so that the paint meets no page fault.
    const size_t pixelBytes = whole ? size_t(header.bytesPerLine) * size_t(header.height) : 0;
    uchar* pixels = whole ? static_cast<uchar*>(malloc(pixelBytes)) : nullptr;
    char mark[sizeof kMark];
    const bool read = pixels && ReadAllAt(fd.Get(), pixels, pixelBytes, sizeof(Header)) &&
                      ReadAllAt(fd.Get(), mark, sizeof mark, off_t(sizeof(Header) + pixelBytes)) &&
                      memcmp(mark, kMark, sizeof kMark) == 0 && PixelsHash(pixels, pixelBytes) == header.pixelsHash;
    if (!read) {
        free(pixels);
        // Not what its name says, or not whole: made anew at the next showing.
        if (!whole || pixels)
            unlink(file.constData());
        return nullptr;
    }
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
    // Not blocking, like every open here: a FIFO put under the name would
    // wait for a reader.
    FileDescriptor fd(open(part.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0600));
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
    const QByteArray digest = Digest(key);
    memcpy(header.key, digest.constData(), sizeof header.key);
    header.pixelsHash = PixelsHash(photo.image.constBits(), size_t(photo.image.sizeInBytes()));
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
