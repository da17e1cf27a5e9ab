#pragma once

#include <QByteArray>

#include <optional>
#include <sys/types.h>

// What tells a file's content apart without reading it: the same inode,
// size, modification time and change time mean the same photo. The change
// time is the inode's own: a copy that keeps the source's modification
// time (cp -p, touch -r) still sets it to now.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;
    long long changedNs = 0;

    // nullopt when the file cannot be looked at (missing, no access).
    static std::optional<FileIdentity> Of(const QByteArray& path);
    // The identity of what st describes.
    static FileIdentity From(const struct stat& st);

    bool operator==(const FileIdentity&) const = default;
};
