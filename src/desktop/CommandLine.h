#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

// What the program's arguments ask for, read before the application object
// exists, so that a mistake in them, --help and --version need no display:
//
//     photo-raffle [--choose-folder] [--full-screen] [--screen NAME]
//                  [--continue | --new-raffle] [--mute] [FOLDER]
//
// Either the raffle runs, on FOLDER, on a folder chosen in a dialog, or on
// the program folder, on the screen and in the size asked for; or the
// program ends at once with ExitStatus() as its status, after writing
// Output() to stdout and Errors() to stderr. Arguments are bytes, like the
// file names they may hold. Qt's own options (-platform, -display, -style,
// ...) are passed over here and left to the application.
class CommandLine {
public:
    static constexpr int kUsageError = 2;  // GNU's status for bad arguments

    // Whether to go on with the last raffle recorded in the folder: asked
    // at start unless answered here.
    enum class Resume { Ask, Continue, StartAnew };

    static CommandLine Parse(const QByteArrayList& arguments);  // arguments[0]: the program
    static CommandLine Parse(int argc, char** argv);

    bool Exits() const { return exits; }
    int ExitStatus() const { return status; }
    const QByteArray& Output() const { return output; }
    const QByteArray& Errors() const { return errors; }

    // FOLDER made absolute, ending in '/'; empty when not given.
    const QByteArray& Folder() const { return folder; }
    bool ChooseFolder() const { return chooseFolder; }
    bool FullScreen() const { return fullScreen; }
    // The screen to start on, named as xrandr names it ("HDMI-1"); empty
    // when not given.
    QString Screen() const { return screen; }
    Resume ResumeChoice() const { return resume; }
    // The sound starts off.
    bool Muted() const { return muted; }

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
    bool fullScreen = false;
    QString screen;
    Resume resume = Resume::Ask;
    bool muted = false;
};
