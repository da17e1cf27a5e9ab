#pragma once

#include <QByteArray>
#include <QString>

// Reads a photo file whole; parses and decodes nothing.
class PhotoFile {
public:
    // Larger than any photo a camera or a phone takes (a 200-megapixel
    // JPEG is well under 100 MiB): a file past it is refused unread.
    static constexpr qint64 kLargestPhotoBytes = qint64(256) << 20;

    struct Contents {
        QByteArray data;
        // Empty when read. Otherwise one of "Unknown picture file extension
        // (.%s)", "Cannot open file "%s". %s", "Out of memory while expanding
        // memory stream", "Stream read error".
        QString failure;
        // The failure is that no file has the name any more: it was
        // deleted or moved away. Not a link that leads nowhere, whose
        // name is still there.
        bool gone = false;
    };

    static Contents Read(const QByteArray& path);

    // The extension after the last "." of the file name, without the dot.
    static QByteArray Extension(const QByteArray& path);
};
