/*
 * Works out the program's folder from argv[0], with a trailing '/'. A relative path is joined to
 * the working directory. A bare name is looked up on PATH, and a relative PATH entry is resolved
 * by recursion. When nothing else works, the folder of /proc/self/exe is used.
 */
#include "ProgramFolder.h"

#include <QList>

#include <climits>
#include <cstdlib>
#include <unistd.h>

QByteArray ProgramFolder::FolderOf(const QByteArray& path) {
    // lastIndexOf gives -1 for a path with no '/', so the result is empty.
    return path.left(path.lastIndexOf('/') + 1);
}

QByteArray ProgramFolder::OfRunningExecutable() {
    char buffer[PATH_MAX];
    // One byte is kept back because readlink writes no terminating zero; only n bytes are used.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return QByteArrayLiteral("./");
    return FolderOf(QByteArray(buffer, int(n)));
}

QByteArray ProgramFolder::FromArgv0(const char* argv0) {
    const QByteArray started = argv0 ? QByteArray(argv0) : QByteArray();
    if (started.contains('/')) {
        if (started.startsWith('/'))
            return FolderOf(started);
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd)) {
            QByteArray relative = started;
            // For example, "./bin/raffle" run from /home/u gives "/home/u/bin/raffle", whose
            // folder is "/home/u/bin/".
            while (relative.startsWith("./"))
                relative.remove(0, 2);
            QByteArray base(cwd);
            if (!base.endsWith('/'))
                base += '/';
            return FolderOf(base + relative);
        }
    } else if (!started.isEmpty()) {
        // Started by name: the shell found it on the PATH.
        const QByteArray path = qgetenv("PATH");
        for (QByteArray dir : path.split(':')) {
            // An empty PATH entry stands for the current directory.
            if (dir.isEmpty())
                dir = ".";
            if (!dir.endsWith('/'))
                dir += '/';
            const QByteArray candidate = dir + started;
            if (access(candidate.constData(), X_OK) == 0)
                return dir.startsWith('/') ? dir : FromArgv0(candidate.constData());
        }
    }
    return OfRunningExecutable();
}
