#pragma once

#include <QByteArray>

// The folder of the executable as it was started, ending in '/'. A copy, a
// hard link or a symbolic link to the executable placed in a photo folder
// makes that folder the program folder, so the path is taken from how the
// program was started (argv[0], or the PATH search that found it), not from
// the resolved executable. File names are bytes: so is the folder.
class ProgramFolder {
public:
    static QByteArray FromArgv0(const char* argv0);
    static QByteArray OfRunningExecutable();  // the resolved executable's folder

private:
    static QByteArray FolderOf(const QByteArray& path);
};
