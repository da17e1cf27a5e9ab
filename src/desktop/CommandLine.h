#pragma once

#include <QByteArray>
#include <QByteArrayList>

// What the program's arguments ask for, read before the application object
// exists, so that a mistake in them, --help and --version need no display:
//
//     photo-raffle [--choose-folder] [FOLDER]
//
// Either the raffle runs, on FOLDER, on a folder chosen in a dialog, or on
// the program folder; or the program ends at once with Exit() as its status,
// after writing Output() to stdout and Errors() to stderr. Arguments are
// bytes, like the file names they may hold. Qt's own options (-platform,
// -display, -style, ...) are passed over here and left to the application.
class CommandLine {
public:
    static constexpr int kUsageError = 2;  // GNU's status for bad arguments

    static CommandLine Parse(const QByteArrayList& arguments);  // arguments[0]: the program
    static CommandLine Parse(int argc, char** argv);

    bool Exits() const { return exits; }
    int ExitStatus() const { return status; }
    const QByteArray& Output() const { return output; }
    const QByteArray& Errors() const { return errors; }

    // FOLDER made absolute, ending in '/'; empty when not given.
    const QByteArray& Folder() const { return folder; }
    bool ChooseFolder() const { return chooseFolder; }

    static QByteArray ProgramName();
    static QByteArray Version();

private:
    void Finish(int exitStatus, const QByteArray& out, const QByteArray& err);
    void FailUsage(const QByteArray& message);
    void TakeFolder(const QByteArray& given);

    bool exits = false;
    int status = 0;
    QByteArray output;
    QByteArray errors;
    QByteArray folder;
    bool chooseFolder = false;
};
