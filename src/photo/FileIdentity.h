#pragma once

#include <QByteArray>

#include <optional>
#include <sys/types.h>

// What tells a file's content apart without reading it: the same inode,
// size and modification time mean the same photo.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;

    // nullopt when the file cannot be looked at (missing, no access).
    static std::optional<FileIdentity> Of(const QByteArray& path);

    bool operator==(const FileIdentity&) const = default;
};
