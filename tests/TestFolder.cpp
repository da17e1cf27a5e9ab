/*
 * Builds test fixtures inside a QTemporaryDir using POSIX calls, so names stay raw bytes and never
 * pass through Qt's file-name decoding. Every path is Path() followed by the name.
 */
#include "TestFolder.h"

#include "JpegWriter.h"

#include <QColor>
#include <QFile>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

TestFolder::TestFolder() = default;

QByteArray TestFolder::Path() const {
    return QFile::encodeName(dir.path()) + '/';
}

QByteArray TestFolder::File(const QByteArray& name, const QByteArray& content) const {
    const QByteArray path = Path() + name;
    // A file that cannot be opened is skipped without any report, and its path is returned all the
    // same.
    FILE* f = fopen(path.constData(), "wb");
    if (f) {
        fwrite(content.constData(), 1, size_t(content.size()), f);
        fclose(f);
    }
    return path;
}

QByteArray TestFolder::Photo(const QByteArray& name, const QImage& image) const {
    return File(name, JpegWriter::Encode(image));
}

QByteArray TestFolder::SolidPhoto(const QByteArray& name, QSize size, QColor colour) const {
    QImage image(size, QImage::Format_RGB888);
    image.fill(colour);
    return Photo(name, image);
}

void TestFolder::Folder(const QByteArray& name) const {
    mkdir((Path() + name).constData(), 0755);
}

void TestFolder::Link(const QByteArray& name, const QByteArray& target) const {
    // symlink's result is discarded. The target need not exist, which lets a test make dangling
    // links.
    [[maybe_unused]] int ignored = symlink(target.constData(), (Path() + name).constData());
}

void TestFolder::Fifo(const QByteArray& name) const {
    mkfifo((Path() + name).constData(), 0644);
}

void TestFolder::Remove(const QByteArray& name) const {
    unlink((Path() + name).constData());
}

// Keeps readdir's order with no sorting. stat follows links, so a link to a folder is left out,
// while a dangling link, whose stat fails, is kept if its name ends in .jpg.
QByteArrayList TestFolder::PhotosInDirectoryOrder() const {
    QByteArrayList names;
    DIR* listing = opendir(Path().constData());
    if (!listing)
        return names;
    while (const dirent* entry = readdir(listing)) {
        const QByteArray name(entry->d_name);
        struct stat st;
        const bool folder = stat((Path() + name).constData(), &st) == 0 && S_ISDIR(st.st_mode);
        if (name.toLower().endsWith(".jpg") && !folder)
            names << name;
    }
    closedir(listing);
    return names;
}
