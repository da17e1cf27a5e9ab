/*
 * Turns the program's argument bytes into a CommandLine that either carries the raffle's settings
 * or says the program is to end with a status and text for stdout or stderr. Parse(argc, argv)
 * gathers argv into a byte list. Parse(list) maps each byte to one Latin-1 character and feeds a
 * QCommandLineParser that knows the program's options and Qt's hidden ones. It then checks, in a
 * fixed order, for a parse error, --help, --version, an extra FOLDER, conflicting resume options
 * and an empty screen name. Only when none applies are the settings copied and FOLDER resolved by
 * TakeFolder, which can still turn the result into a usage failure; Finish is the one method that
 * sets the exit fields.
 */
#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// Qt's own options. The application object takes them, and their values,
// out of argv; they are known here only so that the value in, say,
// "-platform offscreen" is not taken for FOLDER.
struct QtOption {
    // Spelled without a dash; the parser's single-dash word mode makes both "-platform" and
    // "--platform" match it.
    const char* name;
    // True when the option consumes the next argument, so that argument is not left over as a
    // positional FOLDER.
    bool takesValue;
};
// Only the names and whether they take a value matter: Parse never reads these options' values.
constexpr QtOption kQtOptions[] = {
    // QGuiApplication
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true}, {"session", true},
    {"qmljsdebugger", true}, {"reverse", false}, {"testability", false},
    // the X11 platform
    {"display", true}, {"geometry", true}, {"title", true}, {"icon", true}, {"name", true}, {"visual", true},
    {"nograb", false}, {"dograb", false},
    // QApplication
    {"style", true}, {"stylesheet", true}, {"widgetcount", false},
};

// Decoded as UTF-8 in the constructor; --help shows it between the usage line and the option list.
const char kDescription[] =
    "墨枢照片自动抽奖 (Photo Raffle) draws the winners of a raffle by their photos:\n"
    "one JPEG photo per participant in FOLDER, named after the participant and\n"
    "ending in .JPG (any letter case). Without FOLDER, the photos are those in the\n"
    "folder of the program itself.";

// After the options: where the window opens, by the platform Qt uses.
const char kPlatformNote[] =
    "\n"
    "In a Wayland session that offers XWayland (DISPLAY set), the raffle runs\n"
    "through XWayland, where its window opens centred on the desktop, unless a\n"
    "platform is chosen with -platform or QT_QPA_PLATFORM (e.g. -platform wayland).\n"
    "Without XWayland it runs natively and the compositor places the window.\n";

// The program's options, and a parser that knows them and Qt's.
struct OptionParser {
    OptionParser();

    // Driven with parse() rather than process(), so errors come back as text for Parse to report
    // instead of the parser ending the program itself.
    QCommandLineParser parser;
    // With single-dash word mode, "-h" and "-v" reach these options as one-letter long names.
    const QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Display this help and exit.")};
    const QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Output version information and exit.")};
    const QCommandLineOption choose{QStringLiteral("choose-folder"),
                                    QStringLiteral("Ask for the photo folder in the desktop's folder dialog "
                                                   "(starting in FOLDER, if given) before the window opens.")};
    const QCommandLineOption fullScreen{QStringLiteral("full-screen"), QStringLiteral("Start in full screen.")};
    // Takes a value; Parse rejects it when given with an empty one, as in --screen=.
    const QCommandLineOption screen{QStringLiteral("screen"),
                                    QStringLiteral("Start on the screen named NAME, as xrandr lists it, e.g. HDMI-1."),
                                    QStringLiteral("NAME")};
    // Parse fails with a usage error when this and startAnew are both set.
    const QCommandLineOption resumeLast{QStringLiteral("continue"),
                                        QStringLiteral("Continue the last raffle recorded in the photo folder, "
                                                       "without asking.")};
    const QCommandLineOption startAnew{QStringLiteral("new-raffle"),
                                       QStringLiteral("Start a new raffle, without asking whether to continue the "
                                                      "last one recorded in the photo folder.")};
    const QCommandLineOption mute{QStringLiteral("mute"),
                                  QStringLiteral("Start with the sound off; M turns it on and off.")};
};

// Registers the program's options, then each Qt option hidden from help, then FOLDER.
OptionParser::OptionParser() {
    // Qt's options are single-dash words; -h and -v still work.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    parser.addOptions({help, version, choose, fullScreen, screen, resumeLast, startAnew, mute});
    for (const QtOption& qt : kQtOptions) {
        // A value name makes the option take the next argument; an empty one makes it a flag.
        QCommandLineOption option(QString::fromLatin1(qt.name), QString(),
                                  qt.takesValue ? QStringLiteral("value") : QString());
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // The third argument is the syntax shown in help; Parse writes its own usage line in any case.
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("The folder of the photos."),
                                 QStringLiteral("[FOLDER]"));
}

// Arguments are bytes. Read as Latin-1, each byte becomes one character and
// comes back unchanged, so a FOLDER in any encoding survives the parser.
QString FromBytes(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

QByteArray ToBytes(const QString& text) {
    // Undoes FromBytes: each character it produced is below 256 and becomes its original byte
    // again.
    return text.toLatin1();
}

}  // namespace

QByteArray CommandLine::ProgramName() {
    return QByteArrayLiteral("photo-raffle");
}

QByteArray CommandLine::Version() {
    return QByteArrayLiteral(RAFFLE_VERSION);
}

// Each argv[i] is copied up to its terminating zero. argv[0] is kept, because the parser takes the
// first element as the program name and skips it.
CommandLine CommandLine::Parse(int argc, char** argv) {
    QByteArrayList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    return Parse(arguments);
}

CommandLine CommandLine::Parse(const QByteArrayList& arguments) {
    QStringList strings;
    for (const QByteArray& argument : arguments)
        strings << FromBytes(argument);

    // A fresh parser for each call, so repeated Parse calls share no state.
    OptionParser options;
    QCommandLineParser& parser = options.parser;
    CommandLine line;
    // parse() fails on an unknown option or on a value-taking option given no value. Its own error
    // text becomes a usage error with status kUsageError (2).
    if (!parser.parse(strings)) {
        line.FailUsage(ToBytes(parser.errorText()));
    } else if (parser.isSet(options.help)) {
        // Qt names the program after the application object's argv[0], or
        // not at all before one exists: name it as the messages do.
        const QString text = parser.helpText();
        // Qt's help text starts with its own "Usage:" line. Everything from its first newline on
        // is kept, after the program's own usage line, and kPlatformNote follows. Status 0,
        // nothing on stderr.
        line.Finish(0,
                    "Usage: " + ProgramName() + " [options] [FOLDER]" + text.mid(text.indexOf(u'\n')).toUtf8() +
                        kPlatformNote,
                    {});
    } else if (parser.isSet(options.version)) {
        // Checked after --help, so giving both prints only the help. The output is the program
        // name, a space, Version() and a newline.
        line.Finish(0, ProgramName() + ' ' + Version() + '\n', {});
    } else if (parser.positionalArguments().size() > 1) {
        // Only the second positional argument is named in the message; any after it are not
        // mentioned.
        line.FailUsage("Extra argument '" + ToBytes(parser.positionalArguments().at(1)) +
                       "': only one FOLDER can be given.");
    } else if (parser.isSet(options.resumeLast) && parser.isSet(options.startAnew)) {
        line.FailUsage("'--continue' and '--new-raffle' cannot be given together.");
    } else if (parser.isSet(options.screen) && parser.value(options.screen).isEmpty()) {
        // isSet is true for "--screen=" as well, so the value is checked on its own.
        line.FailUsage("Empty NAME after '--screen': name a screen as xrandr lists it.");
    } else {
        // Reached only when no check above has called Finish, so exits stays false unless
        // TakeFolder fails.
        line.chooseFolder = parser.isSet(options.choose);
        line.fullScreen = parser.isSet(options.fullScreen);
        // Unlike FOLDER, which stays bytes, the screen name is kept as text decoded from UTF-8.
        line.screen = QString::fromUtf8(ToBytes(parser.value(options.screen)));
        line.muted = parser.isSet(options.mute);
        // resume stays Ask when neither option is set; both set together was refused above.
        if (parser.isSet(options.resumeLast))
            line.resume = Resume::Continue;
        else if (parser.isSet(options.startAnew))
            line.resume = Resume::StartAnew;
        // Only the first positional argument is used; more than one was rejected above.
        if (!parser.positionalArguments().isEmpty())
            line.TakeFolder(ToBytes(parser.positionalArguments().front()));
    }
    return line;
}

// Sets all four exit fields together. Parse reaches at most one call, so none overwrites another.
void CommandLine::Finish(int exitStatus, const QByteArray& out, const QByteArray& err) {
    exits = true;
    status = exitStatus;
    output = out;
    errors = err;
}

// For a message "x", stderr gets "photo-raffle: x\nTry 'photo-raffle --help' for more
// information.\n", stdout stays empty and the status is 2.
void CommandLine::FailUsage(const QByteArray& message) {
    Finish(kUsageError, {},
           ProgramName() + ": " + message + "\nTry '" + ProgramName() + " --help' for more information.\n");
}

// Resolves the path with realpath, which also follows symbolic links, then checks with stat that
// the result is a folder. On failure it records a usage error and leaves folder empty.
void CommandLine::TakeFolder(const QByteArray& given) {
    // The real path: absolute, so that it holds whatever the working folder,
    // and with the folder's own name at its end rather than "." or "..".
    char resolved[PATH_MAX];
    struct stat info;
    // errno is read straight after whichever call failed, realpath or stat; a missing path reads
    // as "No such file or directory".
    if (!realpath(given.constData(), resolved) || stat(resolved, &info) != 0) {
        Finish(kUsageError, {},
               ProgramName() + ": cannot access '" + given + "': " + std::strerror(errno) + '\n');
        return;
    }
    // A path to a regular file passes realpath and stat, so it is turned away here.
    if (!S_ISDIR(info.st_mode)) {
        Finish(kUsageError, {}, ProgramName() + ": '" + given + "' is not a folder\n");
        return;
    }
    // Given "photos/.." from /home/a, this gives "/home/a/". "/" already ends in a slash and gets
    // no second one.
    folder = resolved;
    if (!folder.endsWith('/'))
        folder += '/';
}
