/*
 * Builds a FileIdentity from stat(), which follows symlinks: Of gives nullopt when stat fails,
 * From takes the fields and both times in nanoseconds.
 */
#include "FileIdentity.h"

#include <sys/stat.h>

std::optional<FileIdentity> FileIdentity::Of(const QByteArray& path) {
    struct stat st;
    if (stat(path.constData(), &st) != 0)
        return std::nullopt;
    return From(st);
}

FileIdentity FileIdentity::From(const struct stat& st) {
    // Seconds times a billion plus nanoseconds: 2 s and 500 ns give 2000000500.
    const auto ns = [](const timespec& time) { return static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec; };
    return FileIdentity{st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
}
