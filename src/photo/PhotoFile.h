#pragma once

#include <QByteArray>
#include <QString>

// Reads a photo file whole; parses and decodes nothing.
class PhotoFile {
public:
    struct Contents {
        QByteArray data;
        // Empty when read. Otherwise one of "Unknown picture file extension
        // (.%s)", "Cannot open file "%s". %s", "Out of memory while expanding
        // memory stream", "Stream read error".
        QString failure;
    };

    static Contents Read(const QByteArray& path);

    // The extension after the last "." of the file name, without the dot.
    static QByteArray Extension(const QByteArray& path);
};
