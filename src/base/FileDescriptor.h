#pragma once

#include <cerrno>
#include <unistd.h>

// An open file descriptor, closed when it goes.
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
    bool IsOpen() const { return fd >= 0; }
    // Closes now; the error number of the close, or 0.
    int Close() {
        const int closing = fd;
        fd = -1;
        return closing >= 0 && close(closing) != 0 ? errno : 0;
    }

private:
    int fd;
};
