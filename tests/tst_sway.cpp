// The real executable on sway, a tiling Wayland compositor, run headless
// with two outputs side by side: --screen on the second starts the raffle
// full screen there natively. Through XWayland sway puts every new window
// on the output with the focus and honours no place an X11 program asks
// for, so the raffle stays on the first output, and says so.

#include "RaffleProcess.h"
#include "TestFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Starts sway headless with two 1920x1080 outputs side by side and XWayland, runs the raffle on it
// with --screen and --full-screen, and reads sway's layout tree to learn which output holds the
// raffle's window and whether it fills it. Sway::Start must succeed before Session, WindowOf or
// Message are of use: it writes the config, waits for sway's IPC socket, then has sway run a shell
// command that records XWayland's display in a file. Each data row gives a platform, the screen
// asked for, the output expected and a message the raffle must print on stderr. kWaitMs bounds
// every wait, both polling and swaymsg.
constexpr int kWaitMs = 20000;
// sway will not run as root: the test runs it as nobody when it is root.
constexpr int kNobody = 65534;

}  // namespace

// sway on its headless backend, with a runtime folder of its own.
class Sway {
public:
    // Body runs before the members are destroyed, so sway is ended while its runtime folder still
    // exists.
    ~Sway() { RaffleProcess::End(sway); }

    // Every failing step returns false through Fail, which keeps the reason for Failure(). The
    // order matters: the IPC socket must exist before Message can reach sway, and the display file
    // must be filled before xwaylandDisplay is read.
    bool Start() {
        if (!runtime.isValid())
            return Fail(QStringLiteral("no runtime folder"));
        QFile config(runtime.filePath(QStringLiteral("config")));
        if (!config.open(QIODevice::WriteOnly))
            return Fail(QStringLiteral("no config"));
        // HEADLESS-2 starts at x 1920, right after HEADLESS-1's 1920 pixels, so the two outputs
        // touch side by side.
        config.write("output HEADLESS-1 resolution 1920x1080 position 0 0\n"
                     "output HEADLESS-2 resolution 1920x1080 position 1920 0\n"
                     "xwayland enable\n");
        config.close();
        QStringList command{QStringLiteral("sway"), QStringLiteral("-c"), config.fileName()};
        // As root, the runtime folder goes to nobody and the config becomes readable by all.
        // setpriv is then put in front of the command, to run sway with nobody's user and group
        // ids and no supplementary groups.
        if (geteuid() == 0) {
            if (chown(QFile::encodeName(runtime.path()).constData(), kNobody, kNobody) != 0 ||
                chmod(QFile::encodeName(config.fileName()).constData(), 0644) != 0)
                return Fail(QStringLiteral("runtime folder not handed to nobody"));
            command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(kNobody),
                                  QStringLiteral("--regid=%1").arg(kNobody), QStringLiteral("--clear-groups")} +
                      command;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The caller's displays and platform are dropped, so neither sway nor what it runs
        // inherits them.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("HOME"), runtime.path());
        // wlroots' headless backend with two outputs, no input devices required and the pixman
        // software renderer.
        environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        environment.insert(QStringLiteral("WLR_HEADLESS_OUTPUTS"), QStringLiteral("2"));
        environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        sway.setProcessEnvironment(environment);
        // Merged so that the failure message below can show everything sway printed on either
        // stream.
        sway.setProcessChannelMode(QProcess::MergedChannels);
        // takeFirst leaves command holding only the arguments: sway's own, or setpriv's followed
        // by sway's when running as root.
        sway.start(command.takeFirst(), command);
        if (!sway.waitForStarted())
            return Fail(QStringLiteral("no sway"));
        // The IPC socket showing up in the runtime folder is taken as sway being ready for
        // swaymsg.
        if (!RaffleProcess::Until([this] { return !Socket(QStringLiteral("sway-ipc.*.sock")).isEmpty(); }, kWaitMs))
            return Fail(QStringLiteral("sway did not start: ") + QString::fromLocal8Bit(sway.readAll()));
        // XWayland's display, as sway hands it to what it runs, which lets
        // this test's user in.
        const QString display = runtime.filePath(QStringLiteral("display"));
        // Falls back to root when USER is unset.
        const QString user = qEnvironmentVariable("USER", QStringLiteral("root"));
        // sway runs exec with DISPLAY set to XWayland's. xhost admits this user by name, and the
        // display's name is written to the file.
        Message({QStringLiteral("exec"),
                 QStringLiteral("xhost +si:localuser:%1 && echo $DISPLAY > %2").arg(user, display)});
        // More than one byte, because echo always writes a newline: a file holding just that
        // newline means an empty DISPLAY, while ":0" plus the newline is 3 bytes.
        if (!RaffleProcess::Until([&] { return QFile(display).size() > 1; }, kWaitMs))
            return Fail(QStringLiteral("sway offered no XWayland"));
        QFile told(display);
        told.open(QIODevice::ReadOnly);
        // trimmed drops the newline that echo added.
        xwaylandDisplay = QString::fromLatin1(told.readAll()).trimmed();
        return true;
    }

    QString Failure() const { return failure; }

    // The environment of a program on the desktop: sway's socket and
    // XWayland's display; no platform chosen.
    QProcessEnvironment Session() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), Socket(QStringLiteral("wayland-*")));
        environment.insert(QStringLiteral("DISPLAY"), xwaylandDisplay);
        return environment;
    }

    // The output a program's window is on, and whether it fills it.
    struct Shown {
        QString output;
        bool fullScreen = false;
    };
    // An unparsable or empty reply, or no node with this pid, leaves output empty and fullScreen
    // false.
    Shown WindowOf(qint64 pid) const {
        const QJsonDocument tree = QJsonDocument::fromJson(Message({QStringLiteral("-t"), QStringLiteral("get_tree")}));
        Shown shown;
        Find(tree.object(), pid, QString(), &shown);
        return shown;
    }

private:
    // Depth-first walk. output is passed by value, so each subtree carries the name of the nearest
    // output node above it. Tiled nodes and floating_nodes are both searched, and if several nodes
    // carry the pid, the last one visited wins.
    static void Find(const QJsonObject& node, qint64 pid, QString output, Shown* shown) {
        if (node.value(QStringLiteral("type")).toString() == QLatin1String("output"))
            output = node.value(QStringLiteral("name")).toString();
        if (node.value(QStringLiteral("pid")).toInteger() == pid) {
            shown->output = output;
            // Any fullscreen_mode other than 0 counts as filling the output.
            shown->fullScreen = node.value(QStringLiteral("fullscreen_mode")).toInt() != 0;
        }
        for (const char* children : {"nodes", "floating_nodes"})
            for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
                Find(child.toObject(), pid, output, shown);
    }

    QString Socket(const QString& pattern) const {
        // QDir::System is needed because sockets are not regular files. Entries come sorted by
        // name, and the first is taken; removing ".lock" turns a lock file's name into its
        // socket's. Returns empty when nothing matches.
        const QStringList found = QDir(runtime.path()).entryList({pattern}, QDir::System);
        return found.isEmpty() ? QString() : QString(found.first()).remove(QStringLiteral(".lock"));
    }

    QByteArray Message(const QStringList& arguments) const {
        QProcess swaymsg;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Socket returns a bare file name, so it is joined to the runtime folder's path for
        // SWAYSOCK.
        environment.insert(QStringLiteral("SWAYSOCK"), runtime.filePath(Socket(QStringLiteral("sway-ipc.*.sock"))));
        swaymsg.setProcessEnvironment(environment);
        swaymsg.start(QStringLiteral("swaymsg"), arguments);
        // Whatever the exit status, only standard output is returned; on a timeout that is
        // whatever had arrived.
        swaymsg.waitForFinished(kWaitMs);
        return swaymsg.readAllStandardOutput();
    }

    bool Fail(const QString& why) {
        failure = why;
        return false;
    }

    QTemporaryDir runtime;
    QProcess sway;
    QString xwaylandDisplay;
    QString failure;
};

class SwayTest : public QObject {
    Q_OBJECT

private slots:
    void screenOption_data();
    void screenOption();
};

void SwayTest::screenOption_data() {
    QTest::addColumn<QString>("platform");  // none: through XWayland
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("filled");
    QTest::addColumn<QByteArray>("said");
    // Natively the window must fill HEADLESS-2, with nothing required on stderr. Through XWayland
    // the raffle asks for XWAYLAND1, must say it stays on XWAYLAND0, and ends up on HEADLESS-1.
    QTest::newRow("natively") << QStringLiteral("wayland") << QStringLiteral("HEADLESS-2")
                              << QStringLiteral("HEADLESS-2") << QByteArray();
    QTest::newRow("through XWayland") << QString() << QStringLiteral("XWAYLAND1") << QStringLiteral("HEADLESS-1")
                                      << QByteArray("the desktop keeps the window on XWAYLAND0, not on XWAYLAND1");
}

void SwayTest::screenOption() {
    QFETCH(QString, platform);
    QFETCH(QString, screen);
    QFETCH(QString, filled);
    QFETCH(QByteArray, said);
    // A fresh sway for each row, ended by its destructor when the row returns, even on failure.
    Sway sway;
    QVERIFY2(sway.Start(), qPrintable(sway.Failure()));
    TestFolder folder;
    folder.SolidPhoto("Anna.JPG", QSize(100, 100), QColor(255, 0, 255));
    QProcess raffle;
    QProcessEnvironment environment = sway.Session();
    // An empty platform leaves QT_QPA_PLATFORM unset, so the raffle makes its own choice.
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    raffle.setProcessEnvironment(environment);
    raffle.start(QStringLiteral(RAFFLE_EXE), {"--screen", screen, "--full-screen", QString::fromUtf8(folder.Path())});
    QVERIFY(raffle.waitForStarted());
    Sway::Shown shown;
    QByteArray stderrSeen;
    // stderr is gathered across polls because each read drains the buffer. The wait ends once the
    // window is full screen and, when said is non-empty, the message has appeared; on failure, the
    // last state seen is reported.
    QVERIFY2(RaffleProcess::Until([&] {
                 stderrSeen += raffle.readAllStandardError();
                 shown = sway.WindowOf(raffle.processId());
                 return shown.fullScreen && (said.isEmpty() || stderrSeen.contains(said));
             }, kWaitMs),
             qPrintable(QStringLiteral("on %1, %2full screen; said: %3")
                            .arg(shown.output, shown.fullScreen ? QString() : QStringLiteral("not "),
                                 QString::fromUtf8(stderrSeen))));
    // Checked after the wait, against the output that the last poll found.
    QCOMPARE(shown.output, filled);
    RaffleProcess::End(raffle);
}

QTEST_GUILESS_MAIN(SwayTest)
#include "tst_sway.moc"
