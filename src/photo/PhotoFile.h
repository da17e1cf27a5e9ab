#pragma once

#include <memory>

#include <QByteArray>

struct Photo;

// Reads a photo file whole and parses its JPEG header and Exif orientation;
// decodes nothing.
class PhotoFile {
public:
    // Raises the load failures: "Unknown picture file extension (.%s)",
    // "Cannot open file "%s". %s", "Out of memory while expanding memory
    // stream", "Stream read error", "JPEG error #%d".
    static std::shared_ptr<const Photo> Load(const QByteArray& path);
    // The same from a file's bytes already read: the header parse alone.
    // A missing or damaged orientation reads as upright, never as a failure.
    static std::shared_ptr<const Photo> FromBytes(QByteArray data);

    // The extension after the last "." of the file name, without the dot.
    static QByteArray Extension(const QByteArray& path);

private:
    static QByteArray ReadWhole(const QByteArray& path);
};
