// Stands in, for the real executable under test, for a photo folder whose
// disk fills up or whose record is locked, where this machine cannot have
// the real thing (a small tmpfs needs mount, chattr +i needs root and a
// file system that has it). Preloaded into the program (LD_PRELOAD), it
// fails the program's writes to the folder the way the kernel does, on
// cue from the test:
//
//   RAFFLE_FAULTY_FOLDER   the folder, ending in '/'
//   RAFFLE_FAULTY_CONTROL  a file the test writes, read at every open and
//                          write in the folder:
//                            empty        no fault
//                            "locked"     an existing file in the folder
//                                         refuses to be opened for writing
//                                         (EPERM, as chattr +i does)
//                            "free N"     the disk takes N more bytes: a
//                                         write past them is cut short
//                                         there, the next fails (ENOSPC)
//
// The bytes still free go back into the control file as they are taken,
// so that the disk stays full across a restart.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kMostDescriptors = 4096 };

// Recursive: reading the control file under it opens a file.
static pthread_mutex_t lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
static bool inFolder[kMostDescriptors];  // descriptors open for writing in the folder

static int (*RealOpenAt(void))(int, const char*, int, ...) {
    static int (*real)(int, const char*, int, ...);
    if (!real)
        real = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
    return real;
}

static ssize_t RealWrite(int fd, const void* data, size_t size) {
    static ssize_t (*real)(int, const void*, size_t);
    if (!real)
        real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    return real(fd, data, size);
}

static int RealClose(int fd) {
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "close");
    return real(fd);
}

// Whether path, relative to the working folder or absolute, is in the folder.
static bool InFolder(int dirfd, const char* path) {
    const char* folder = getenv("RAFFLE_FAULTY_FOLDER");
    if (!folder || !*folder)
        return false;
    char absolute[PATH_MAX];
    if (path[0] == '/' || dirfd != AT_FDCWD) {
        snprintf(absolute, sizeof absolute, "%s", path);
    } else {
        char here[PATH_MAX];
        if (!getcwd(here, sizeof here))
            return false;
        snprintf(absolute, sizeof absolute, "%s/%s", here, path);
    }
    return strncmp(absolute, folder, strlen(folder)) == 0;
}

// The control file's fault: 0 none, 1 locked, 2 full with *free bytes left.
static int Fault(long long* free) {
    const char* control = getenv("RAFFLE_FAULTY_CONTROL");
    if (!control)
        return 0;
    FILE* file = fopen(control, "r");
    if (!file)
        return 0;
    char text[64] = {0};
    const size_t got = fread(text, 1, sizeof text - 1, file);
    fclose(file);
    text[got] = 0;
    if (strncmp(text, "locked", 6) == 0)
        return 1;
    if (sscanf(text, "free %lld", free) == 1)
        return 2;
    return 0;
}

static void SetFree(long long free) {
    FILE* file = fopen(getenv("RAFFLE_FAULTY_CONTROL"), "w");
    if (file) {
        fprintf(file, "free %lld\n", free);
        fclose(file);
    }
}

static int Open(int dirfd, const char* path, int flags, mode_t mode) {
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    const bool watched = writing && InFolder(dirfd, path);
    long long free = 0;
    struct stat st;
    if (watched && Fault(&free) == 1 && fstatat(dirfd, path, &st, 0) == 0) {
        errno = EPERM;
        return -1;
    }
    const int fd = RealOpenAt()(dirfd, path, flags, mode);
    if (fd >= 0 && fd < kMostDescriptors) {
        pthread_mutex_lock(&lock);
        inFolder[fd] = watched;
        pthread_mutex_unlock(&lock);
    }
    return fd;
}

static bool NeedsMode(int flags) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
}

// The mode that follows the flags of a call that creates a file.
#define MODE_AFTER(flags, mode)                     \
    do {                                            \
        if (NeedsMode(flags)) {                     \
            va_list arguments;                      \
            va_start(arguments, flags);             \
            (mode) = va_arg(arguments, mode_t);     \
            va_end(arguments);                      \
        }                                           \
    } while (0)

int openat(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    MODE_AFTER(flags, mode);
    return Open(dirfd, path, flags, mode);
}

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    MODE_AFTER(flags, mode);
    return Open(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) __attribute__((alias("open")));
int openat64(int dirfd, const char* path, int flags, ...) __attribute__((alias("openat")));

ssize_t write(int fd, const void* data, size_t size) {
    if (fd < 0 || fd >= kMostDescriptors)
        return RealWrite(fd, data, size);
    pthread_mutex_lock(&lock);
    long long free = 0;
    if (!inFolder[fd] || Fault(&free) != 2) {
        pthread_mutex_unlock(&lock);
        return RealWrite(fd, data, size);
    }
    ssize_t written = -1;
    if (free <= 0) {
        errno = ENOSPC;
    } else {
        written = RealWrite(fd, data, size < (size_t)free ? size : (size_t)free);
        if (written > 0)
            SetFree(free - written);
    }
    pthread_mutex_unlock(&lock);
    return written;
}

int close(int fd) {
    if (fd >= 0 && fd < kMostDescriptors) {
        pthread_mutex_lock(&lock);
        inFolder[fd] = false;
        pthread_mutex_unlock(&lock);
    }
    return RealClose(fd);
}
