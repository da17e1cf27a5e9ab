// The command line: the parser on its own, then the real executable under
// a virtual X display, and without any display where it must not need one.

#include "RaffleProcess.h"
#include "TestFolder.h"
#include "desktop/CommandLine.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <climits>
#include <cstdlib>
#include <unistd.h>

using Resume = CommandLine::Resume;

// The parse cases call CommandLine::Parse directly, with "photo-raffle" as the program name. The
// executable cases start the built program, either with a display to count its list, or without
// one to check its exit and its output.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void parse_data();
    void parse();
    void muted_data();
    void muted();
    void parseFailure_data();
    void parseFailure();
    void executable_data();
    void executable();
    void choosingAFolderOpensTheRaffleOnIt();
    void cancellingTheFolderDialogEndsWithZero();
    void choosingAFolderWithAPlanThatCannotBeUsedSaysSoInABox();

private:
    // Replaces the {photos} placeholder with the resolved photo folder. Data rows, written before
    // that folder's real path is known, can then name absolute paths.
    QByteArray Expand(QByteArray argument) const;
    QStringList Expand(const QStringList& arguments) const;

    TestFolder programFolder;  // where the copy of the executable runs
    TestFolder photoFolder;
    // Resolved once in initTestCase and substituted everywhere through Expand.
    QByteArray photos;  // photoFolder's real path, without the last '/'
};

Q_DECLARE_METATYPE(QByteArrayList)

namespace {

// Every file and folder under folder, as paths relative to it.
QStringList FilesUnder(const QByteArray& folder) {
    QStringList files;
    const QDir root(QFile::decodeName(folder));
    QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << root.relativeFilePath(it.next());
    files.sort();
    return files;
}

}  // namespace

void CommandLineTest::initTestCase() {
    // Three photos (two .JPG, one .jpg) in the program's folder: the count a run with no FOLDER
    // must list.
    for (const char* name : {"a.JPG", "b.JPG", "c.jpg"})
        programFolder.SolidPhoto(name, QSize(40, 40), Qt::red);
    // Five photos with non-ASCII and mixed-case names, the count a run on the photo folder must
    // list. The text file and folders below are not photos.
    for (const char* name : {"甲.JPG", "乙.JPG", "丙.JPG", "Dora.JPG", "Emil.jpg"})
        photoFolder.SolidPhoto(name, QSize(40, 40), Qt::blue);
    photoFolder.File("notes.txt", "not a folder");
    photoFolder.Folder("\xd5\xc5\xc8\xfd");  // GBK for 张三
    // The folder whose name starts with a dash, needed for the row that gives it after "--".
    photoFolder.Folder("-dash");
    // Raffles with a plan of prizes: one to draw, one refused.
    for (const QByteArray plan : {"good-plan", "bad-plan"}) {
        photoFolder.Folder(plan);
        for (const char* name : {"/Anna.JPG", "/Bob.JPG"})
            photoFolder.SolidPhoto(plan + name, QSize(40, 40), Qt::green);
    }
    photoFolder.File("good-plan/prizes.csv", "奖项,名额,奖品\r\n三等奖,1,蓝牙音箱\r\n一等奖,1\r\n");
    photoFolder.File("bad-plan/prizes.csv", "三等奖,3\r\n二等奖,two\r\n");
    // The expected paths use the resolved path, because the parser resolves dot-dot and relative
    // names.
    char resolved[PATH_MAX];
    QVERIFY(realpath(photoFolder.Path().constData(), resolved));
    photos = resolved;
    // Relative arguments are relative to the photo folder.
    QVERIFY(QDir::setCurrent(QFile::decodeName(photos)));
}

void CommandLineTest::cleanupTestCase() {
    // Leaves the photo folder so it is no longer the working directory when it is removed.
    QDir::setCurrent(QDir::tempPath());
    // QTemporaryDir cannot remove a name that is not UTF-8.
    rmdir((photos + "/\xd5\xc5\xc8\xfd").constData());
}

QByteArray CommandLineTest::Expand(QByteArray argument) const {
    return argument.replace("{photos}", photos);
}

// Round-trips through the local 8-bit encoding, so a {photos} path that is not UTF-8 survives the
// QString step.
QStringList CommandLineTest::Expand(const QStringList& arguments) const {
    QStringList expanded;
    for (const QString& argument : arguments)
        expanded << QFile::decodeName(Expand(QFile::encodeName(argument)));
    return expanded;
}

// Columns: the arguments after the program name, the expected folder (with its '/'), the
// --choose-folder flag, the full-screen flag, the screen name and the resume choice.
void CommandLineTest::parse_data() {
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<bool>("choose");
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<Resume>("resume");

    QTest::newRow("no argument") << QByteArrayList{} << QByteArray() << false << false << QString() << Resume::Ask;
    QTest::newRow("absolute folder") << QByteArrayList{"{photos}"} << QByteArray("{photos}/") << false << false
                                     << QString() << Resume::Ask;
    QTest::newRow("folder with its slash") << QByteArrayList{"{photos}/"} << QByteArray("{photos}/") << false
                                           << false << QString() << Resume::Ask;
    QTest::newRow("relative folder") << QByteArrayList{"."} << QByteArray("{photos}/") << false << false
                                     << QString() << Resume::Ask;
    // A path that goes into the non-UTF-8 folder and back up resolves to the photo folder itself.
    QTest::newRow("dot-dot resolved") << QByteArrayList{"\xd5\xc5\xc8\xfd/.."} << QByteArray("{photos}/") << false
                                      << false << QString() << Resume::Ask;
    // The expected folder keeps the raw bytes, with the trailing '/' added.
    QTest::newRow("GBK name kept as bytes") << QByteArrayList{"\xd5\xc5\xc8\xfd"}
                                            << QByteArray("{photos}/\xd5\xc5\xc8\xfd/") << false << false
                                            << QString() << Resume::Ask;
    QTest::newRow("folder named like an option, after --") << QByteArrayList{"--", "-dash"}
                                                           << QByteArray("{photos}/-dash/") << false << false
                                                           << QString() << Resume::Ask;
    QTest::newRow("choose a folder") << QByteArrayList{"--choose-folder"} << QByteArray() << true << false
                                     << QString() << Resume::Ask;
    QTest::newRow("choose, starting in a folder") << QByteArrayList{"--choose-folder", "."}
                                                  << QByteArray("{photos}/") << true << false << QString()
                                                  << Resume::Ask;
    // Qt's own options and their values are consumed, so only "." is left to be FOLDER.
    QTest::newRow("Qt's options and their values passed over")
        << QByteArrayList{"-platform", "offscreen", "-style", "fusion", "-reverse", "."} << QByteArray("{photos}/")
        << false << false << QString() << Resume::Ask;
    // With two dashes, "offscreen" is still taken as the option's value, so no FOLDER is set.
    QTest::newRow("Qt's option with two dashes") << QByteArrayList{"--platform", "offscreen"} << QByteArray()
                                                  << false << false << QString() << Resume::Ask;
    QTest::newRow("full screen") << QByteArrayList{"--full-screen"} << QByteArray() << false << true << QString()
                                 << Resume::Ask;
    QTest::newRow("full screen on a folder") << QByteArrayList{"--full-screen", "."} << QByteArray("{photos}/")
                                             << false << true << QString() << Resume::Ask;
    QTest::newRow("full screen after choosing a folder") << QByteArrayList{"--choose-folder", "--full-screen"}
                                                         << QByteArray() << true << true << QString()
                                                         << Resume::Ask;
    QTest::newRow("screen by name") << QByteArrayList{"--screen", "HDMI-1"} << QByteArray() << false << false
                                    << QString("HDMI-1") << Resume::Ask;
    QTest::newRow("screen name after =, then a folder") << QByteArrayList{"--screen=DP-2", "."}
                                                        << QByteArray("{photos}/") << false << false
                                                        << QString("DP-2") << Resume::Ask;
    // With a single dash, the screen name is still consumed as the option's value and not taken as
    // FOLDER.
    QTest::newRow("-screen, its name not taken for FOLDER")
        << QByteArrayList{"-screen", "eDP-1"} << QByteArray() << false << false << QString("eDP-1") << Resume::Ask;
    QTest::newRow("continue the last raffle") << QByteArrayList{"--continue", "."} << QByteArray("{photos}/")
                                              << false << false << QString() << Resume::Continue;
    QTest::newRow("start a new raffle") << QByteArrayList{"--new-raffle"} << QByteArray() << false << false
                                        << QString() << Resume::StartAnew;
    // All start options combine, and the last argument is still FOLDER.
    QTest::newRow("every start option at once")
        << QByteArrayList{"--choose-folder", "--full-screen", "--screen", "HDMI-2", "--new-raffle", "."}
        << QByteArray("{photos}/") << true << true << QString("HDMI-2") << Resume::StartAnew;
}

void CommandLineTest::parse() {
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, folder);
    QFETCH(bool, choose);
    QFETCH(bool, fullScreen);
    QFETCH(QString, screen);
    QFETCH(Resume, resume);
    for (QByteArray& argument : arguments)
        argument = Expand(argument);
    const CommandLine line = CommandLine::Parse(QByteArrayList{"photo-raffle"} + arguments);
    // Errors is the failure message if the parser decides to exit.
    QVERIFY2(!line.Exits(), line.Errors().constData());
    QCOMPARE(line.Folder(), Expand(folder));
    QCOMPARE(line.ChooseFolder(), choose);
    QCOMPARE(line.FullScreen(), fullScreen);
    QCOMPARE(line.Screen(), screen);
    QCOMPARE(line.ResumeChoice(), resume);
}

void CommandLineTest::muted_data() {
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<bool>("muted");

    QTest::newRow("sound on") << QByteArrayList{"."} << false;
    QTest::newRow("muted") << QByteArrayList{"--mute", "--full-screen", "."} << true;
}

void CommandLineTest::muted() {
    QFETCH(QByteArrayList, arguments);
    QFETCH(bool, muted);
    const CommandLine line = CommandLine::Parse(QByteArrayList{"photo-raffle"} + arguments);
    QVERIFY2(!line.Exits(), line.Errors().constData());
    QCOMPARE(line.Muted(), muted);
}

// Errors exit with 2 and help or version with 0. Error lines start with the program's name and
// quote the argument as given.
void CommandLineTest::parseFailure_data() {
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");

    const QByteArray tryHelp = "Try 'photo-raffle --help' for more information.\n";
    // A path through a regular file fails with the system's "Not a directory" message.
    QTest::newRow("path through a file") << QByteArrayList{"notes.txt/x"} << 2 << QByteArray()
                                         << QByteArray("photo-raffle: cannot access 'notes.txt/x': Not a directory\n");
    QTest::newRow("empty path") << QByteArrayList{""} << 2 << QByteArray()
                                << QByteArray("photo-raffle: cannot access '': No such file or directory\n");
    QTest::newRow("Qt's option without its value")
        << QByteArrayList{"-platform"} << 2 << QByteArray()
        << "photo-raffle: Missing value after '-platform'.\n" + tryHelp;
    QTest::newRow("unknown short option") << QByteArrayList{"-x", "."} << 2 << QByteArray()
                                          << "photo-raffle: Unknown option 'x'.\n" + tryHelp;
    // The unknown option's name is echoed in its own bytes, not re-encoded.
    QTest::newRow("unknown option named in its own bytes")
        << QByteArrayList{"--\xd5\xc5"} << 2 << QByteArray()
        << "photo-raffle: Unknown option '\xd5\xc5'.\n" + tryHelp;
    QTest::newRow("screen without its name") << QByteArrayList{"--screen"} << 2 << QByteArray()
                                             << "photo-raffle: Missing value after '--screen'.\n" + tryHelp;
    const QByteArray emptyScreen = "photo-raffle: Empty NAME after '--screen': name a screen as xrandr lists it.\n";
    QTest::newRow("empty screen name") << QByteArrayList{"--screen", "", "."} << 2 << QByteArray()
                                       << emptyScreen + tryHelp;
    QTest::newRow("empty screen name after =") << QByteArrayList{"--screen="} << 2 << QByteArray()
                                               << emptyScreen + tryHelp;
    QTest::newRow("continue and new raffle together")
        << QByteArrayList{"--continue", "--new-raffle", "."} << 2 << QByteArray()
        << "photo-raffle: '--continue' and '--new-raffle' cannot be given together.\n" + tryHelp;
    QTest::newRow("-v") << QByteArrayList{"-v"} << 0 << QByteArray("photo-raffle 1.0\n") << QByteArray();
    // -h after a missing folder still prints the help and exits with 0, and nothing goes to the
    // error stream.
    QTest::newRow("help before a missing folder")
        << QByteArrayList{"missing", "-h"} << 0
        << QByteArray("Usage: photo-raffle [options] [FOLDER]\n"
                      "墨枢照片自动抽奖 (Photo Raffle) draws the winners of a raffle by their photos:\n"
                      "one JPEG photo per participant in FOLDER, named after the participant and\n"
                      "ending in .JPG (any letter case). Without FOLDER, the photos are those in the\n"
                      "folder of the program itself.\n"
                      "\n"
                      "Options:\n"
                      "  -h, --help       Display this help and exit.\n"
                      "  -v, --version    Output version information and exit.\n"
                      "  --choose-folder  Ask for the photo folder in the desktop's folder dialog\n"
                      "                   (starting in FOLDER, if given) before the window opens.\n"
                      "  --full-screen    Start in full screen.\n"
                      "  --screen <NAME>  Start on the screen named NAME, as xrandr lists it, e.g.\n"
                      "                   HDMI-1.\n"
                      "  --continue       Continue the last raffle recorded in the photo folder,\n"
                      "                   without asking.\n"
                      "  --new-raffle     Start a new raffle, without asking whether to continue the\n"
                      "                   last one recorded in the photo folder.\n"
                      "  --mute           Start with the sound off; M turns it on and off.\n"
                      "\n"
                      "Arguments:\n"
                      "  FOLDER           The folder of the photos.\n"
                      "\n"
                      "In a Wayland session that offers XWayland (DISPLAY set), the raffle runs\n"
                      "through XWayland, where its window opens centred on the desktop, unless a\n"
                      "platform is chosen with -platform or QT_QPA_PLATFORM (e.g. -platform wayland).\n"
                      "Without XWayland it runs natively and the compositor places the window.\n")
        << QByteArray();
}

void CommandLineTest::parseFailure() {
    QFETCH(QByteArrayList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);
    const CommandLine line = CommandLine::Parse(QByteArrayList{"photo-raffle"} + arguments);
    QVERIFY(line.Exits());
    QCOMPARE(line.ExitStatus(), status);
    QCOMPARE(line.Output(), output);
    QCOMPARE(line.Errors(), errors);
    // Any exit leaves Folder empty.
    QVERIFY(line.Folder().isEmpty());
}

// output and errors are regular expressions, expanded for {photos}. candidates of 0 or more means
// a window is opened and the rows of its list are counted.
void CommandLineTest::executable_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");  // patterns
    QTest::addColumn<QString>("errors");
    QTest::addColumn<int>("candidates");  // -1: no window, and no display to open one on

    const QString tryHelp = QStringLiteral("\nTry 'photo-raffle --help' for more information.\n$");
    // 3 is programFolder's photo count, since without FOLDER the program folder is used.
    QTest::newRow("no argument: the program folder") << QStringList{} << 0 << "" << "" << 3;
    QTest::newRow("a folder") << QStringList{"{photos}"} << 0 << "" << "" << 5;
    // good-plan holds two photos.
    QTest::newRow("a folder with a plan") << QStringList{"{photos}/good-plan"} << 0 << "" << "" << 2;
    QTest::newRow("Qt's option beside a folder") << QStringList{"-platform", "xcb", "{photos}"} << 0 << "" << ""
                                                 << 5;
    QTest::newRow("a missing path")
        << QStringList{"{photos}/missing"} << 2 << "^$"
        << "^photo-raffle: cannot access '{photos}/missing': No such file or directory\n$" << -1;
    QTest::newRow("a plan that cannot be used")
        << QStringList{"{photos}/bad-plan"} << 2 << "^$"
        << "^photo-raffle: {photos}/bad-plan/prizes.csv: line 2: places \"two\" is not a whole number from 1 to "
           "100000\n$"
        << -1;
    QTest::newRow("a file") << QStringList{"{photos}/notes.txt"} << 2 << "^$"
                            << "^photo-raffle: '{photos}/notes.txt' is not a folder\n$" << -1;
    // The second FOLDER is refused as an extra argument.
    QTest::newRow("two folders") << QStringList{"{photos}", "{photos}"} << 2 << "^$"
                                 << "^photo-raffle: Extra argument '{photos}': only one FOLDER can be given." +
                                        tryHelp
                                 << -1;
    // The brackets are escaped, and the option lines are matched only by their start.
    QTest::newRow("--help") << QStringList{"--help"} << 0
                            << "^Usage: photo-raffle \\[options\\] \\[FOLDER\\]\n.*\n  --choose-folder .*"
                               "\n  --full-screen .*\n  --screen <NAME> .*\n  --continue .*\n  --new-raffle .*"
                               "\n  --mute .*"
                               "\nArguments:\n  FOLDER .*\n$"
                            << "^$" << -1;
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "^photo-raffle 1\\.0\n$" << "^$" << -1;
    QTest::newRow("an unknown option") << QStringList{"--bogus", "{photos}"} << 2 << "^$"
                                       << "^photo-raffle: Unknown option 'bogus'." + tryHelp << -1;
    QTest::newRow("an empty screen name")
        << QStringList{"--full-screen", "--screen", "", "{photos}"} << 2 << "^$"
        << "^photo-raffle: Empty NAME after '--screen': name a screen as xrandr lists it\\." + tryHelp << -1;
    QTest::newRow("continue and new raffle together")
        << QStringList{"--new-raffle", "{photos}", "--continue"} << 2 << "^$"
        << "^photo-raffle: '--continue' and '--new-raffle' cannot be given together\\." + tryHelp << -1;
}

void CommandLineTest::executable() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    QFETCH(int, candidates);
    arguments = Expand(arguments);

    if (candidates >= 0) {
        RaffleProcess raffle(programFolder.Path());
        QVERIFY(raffle.Start(arguments));
        // The list may fill after the window's first drawing.
        int listed = -1;
        // listed keeps the last count, so on timeout the QCOMPARE below shows what was seen.
        RaffleProcess::Until(
            [&] { return (listed = RaffleProcess::RowsWithText(raffle.GrabWindow(), 1)) == candidates; });
        QCOMPARE(listed, candidates);
        raffle.Close();
        // Closing the window must end the program with the expected status.
        QCOMPARE(raffle.WaitForExit(), status);
        return;
    }

    // With no display, anything that tried to open a window would abort;
    // and the program writes nothing, no record above all.
    const QStringList before = FilesUnder(photos);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // xcb is forced while DISPLAY and WAYLAND_DISPLAY are removed. A run that reached the window
    // stage therefore has no display to use.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(RAFFLE_EXE), arguments);
    // Capped at 10 s, so a run that hangs fails the test instead of blocking it.
    QVERIFY(process.waitForFinished(10000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // The exit code is checked with stderr as the message, so a failure shows what the program
    // said.
    QVERIFY2(process.exitCode() == status, qPrintable(err));
    // Each pattern is expanded for {photos}, then matched with dot matching newlines, since the
    // help pattern spans many lines.
    const auto matches = [this](const QString& pattern, const QString& text) {
        const QString expanded = QFile::decodeName(Expand(QFile::encodeName(pattern)));
        return QRegularExpression(expanded, QRegularExpression::DotMatchesEverythingOption).match(text).hasMatch();
    };
    QVERIFY2(matches(output, out), qPrintable(out));
    QVERIFY2(matches(errors, err), qPrintable(err));
    // Same listing as before the run: no record or other file was written.
    QCOMPARE(FilesUnder(photos), before);
}

void CommandLineTest::choosingAFolderOpensTheRaffleOnIt() {
    RaffleProcess raffle(programFolder.Path());
    // These are the topics read back through Told further down.
    raffle.Tell("draw");
    raffle.Tell("place");
    QVERIFY(raffle.Launch({QStringLiteral("--choose-folder"), QFile::decodeName(photos)}));
    // Qt's own dialog, started in the photo folder: Return chooses it.
    const QString dialog = raffle.WaitForWindow(QStringLiteral("^选择照片文件夹"));
    QVERIFY(!dialog.isEmpty());
    raffle.KeyToFocused(dialog, QStringLiteral("Return"));
    // As it closes, the dialog takes the program's title for a moment.
    QVERIFY(raffle.WaitForMainWindow(dialog));
    // Five rows: the photos directly in the photo folder.
    QVERIFY(RaffleProcess::Until([&raffle] { return RaffleProcess::RowsWithText(raffle.GrabWindow(), 1) == 5; }));
    // The key that chose the folder starts no draw. F11 comes after it:
    // once the window has settled full screen, every key before F11 has
    // been taken, and the program tells of no draw.
    raffle.Key(QStringLiteral("F11"));
    QVERIFY(RaffleProcess::Until([&raffle] {
        return !raffle.Told("place").filter(QStringLiteral(": full screen")).isEmpty();
    }));
    // The Return that chose the folder left no draw behind.
    QCOMPARE(raffle.Told("draw"), QStringList());
    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
}

void CommandLineTest::cancellingTheFolderDialogEndsWithZero() {
    RaffleProcess raffle(programFolder.Path());
    QVERIFY(raffle.Launch({QStringLiteral("--choose-folder")}));
    const QString dialog = raffle.WaitForWindow(QStringLiteral("^选择照片文件夹"));
    QVERIFY(!dialog.isEmpty());
    raffle.KeyToFocused(dialog, QStringLiteral("Escape"));
    // Ending by itself shows that no raffle window opened: that one would
    // wait to be closed.
    QCOMPARE(raffle.WaitForExit(5000), 0);
}

// The bad plan is given only through the dialog's starting folder, so the error reaches the user
// in a box rather than on stderr.
void CommandLineTest::choosingAFolderWithAPlanThatCannotBeUsedSaysSoInABox() {
    const QStringList before = FilesUnder(photos);
    RaffleProcess raffle(programFolder.Path());
    QVERIFY(raffle.Launch({QStringLiteral("--choose-folder"), QFile::decodeName(photos + "/bad-plan")}));
    const QString dialog = raffle.WaitForWindow(QStringLiteral("^选择照片文件夹"));
    QVERIFY(!dialog.isEmpty());
    raffle.KeyToFocused(dialog, QStringLiteral("Return"));
    // The error box, captioned like the window, and no window besides. As
    // it closes, the dialog takes that caption for a moment too: the box is
    // counted once the dialog is gone.
    QVERIFY(RaffleProcess::Until([&raffle, &dialog] {
        const QStringList boxes = raffle.ErrorBoxes();
        return !boxes.isEmpty() && !boxes.contains(dialog);
    }));
    // Exactly one box is counted, and exactly one is dismissed.
    QCOMPARE(raffle.ErrorBoxes().size(), 1);
    QCOMPARE(raffle.DismissErrorBoxes(), 1);
    // The same status 2 as a bad plan given on the command line.
    QCOMPARE(raffle.WaitForExit(5000), 2);
    // Refusing the plan wrote nothing into the photo folder.
    QCOMPARE(FilesUnder(photos), before);
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
