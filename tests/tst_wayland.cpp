// The real executable on a Wayland desktop: Debian's weston, drawn into a
// virtual X display of the test's own. Natively, full screen draws every
// control at once and Esc gives back the window of 688 x 453; in a session
// that offers XWayland, the raffle goes through X unless the user chose a
// platform, and asks for its place in the middle of the desktop there.
// Through XWayland, F11 and Esc leave the window where it was; with two
// outputs, --screen puts the raffle full screen on the second.

#include "RaffleProcess.h"
#include "TestFolder.h"
#include "desktop/PlatformChoice.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

constexpr int kWaitMs = 20000;
// Once a change of state shows on screen, how soon every control must be
// drawn: at once, in the same frame or the next, with room for a loaded
// machine. An undrawn control stays black until the next draw.
constexpr int kAtOnceMs = 1500;
// weston's output, at the top left of the virtual X display.
constexpr QSize kOutput(1920, 1080);
// Between weston's windows on the virtual X display.
constexpr int kGap = 40;
// The desktop's background, set in weston.ini: neither the window's face
// colour nor black.
const QColor kBackground(0x20, 0x40, 0x80);

QString Run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(program, arguments);
    p.waitForFinished(kWaitMs);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Reads the process's output until the pattern matches, for up to kWaitMs.
QString AwaitOutput(QProcess& process, const QRegularExpression& pattern, QByteArray& seen,
                    QProcess::ProcessChannel channel) {
    const QDeadlineTimer deadline(kWaitMs);
    for (;;) {
        process.setReadChannel(channel);
        seen += process.readAll();
        if (const auto match = pattern.match(QString::fromUtf8(seen)); match.hasMatch())
            return match.captured(1);
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
            return {};
        process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
}

}  // namespace

// Xvfb on a display number it picks itself (free of any other test's), and
// weston drawing into it, started and stopped by the test.
class Weston {
public:
    ~Weston() {
        RaffleProcess::End(weston);
        RaffleProcess::End(xvfb);
    }

    // outputs: weston's, each kOutput large, side by side on the desktop;
    // on the virtual X display its windows are put side by side too, with
    // a gap between.
    bool Start(bool xwayland, int outputs = 1) {
        if (!runtime.isValid())
            return Fail(QStringLiteral("no runtime folder"));
        QByteArray seen;
        const QString size = QStringLiteral("%1x1200x24").arg(outputs * (kOutput.width() + kGap));
        xvfb.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", size, "-dpi", "96",
                                            "-nolisten", "tcp", "-noreset"});
        if (!xvfb.waitForStarted())
            return Fail(QStringLiteral("no Xvfb"));
        const QString number =
            AwaitOutput(xvfb, QRegularExpression(QStringLiteral("^(\\d+)\\n")), seen, QProcess::StandardOutput);
        if (number.isEmpty())
            return Fail(QStringLiteral("Xvfb did not start"));
        xDisplay = QLatin1Char(':') + number;

        QDir(runtime.path()).mkpath(QStringLiteral("config"));
        QFile ini(runtime.filePath(QStringLiteral("config/weston.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            return Fail(QStringLiteral("no weston.ini"));
        ini.write("[shell]\nbackground-color=0xff" + kBackground.name().mid(1).toLatin1() + "\n");
        ini.close();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), xDisplay);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime.filePath(QStringLiteral("config")));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        weston.setProcessEnvironment(environment);
        QStringList arguments{"--backend=x11-backend.so", "--width=1920", "--height=1080", "--use-pixman",
                              "--socket=" + socket,       "--idle-time=0",
                              QStringLiteral("--output-count=%1").arg(outputs)};
        if (xwayland)
            arguments << QStringLiteral("--xwayland");
        weston.start(QStringLiteral("weston"), arguments);
        if (!weston.waitForStarted())
            return Fail(QStringLiteral("no weston"));
        seen.clear();
        if (xwayland) {
            const QString x = AwaitOutput(weston, QRegularExpression(QStringLiteral("listening on display (:\\d+)")),
                                          seen, QProcess::StandardError);
            if (x.isEmpty())
                return Fail(QStringLiteral("weston offered no XWayland: ") + QString::fromUtf8(seen));
            xwaylandDisplay = x;
        }
        if (!RaffleProcess::Until([this] { return QFile::exists(runtime.filePath(socket)); }))
            return Fail(QStringLiteral("weston did not start"));
        // The keyboard's focus on weston's window, for xdotool's keys; with
        // no window manager it would follow the pointer.
        const QString window = Run(QStringLiteral("xdotool"),
                                   {"search", "--sync", "--classname", "^weston"}, Screen());
        if (window.isEmpty())
            return Fail(QStringLiteral("no weston window"));
        Run(QStringLiteral("xdotool"), {"windowfocus", "--sync", window.section(u'\n', 0, 0)}, Screen());
        const QString tree = Run(QStringLiteral("xwininfo"), {"-root", "-tree"}, Screen());
        for (int output = 1; output < outputs; ++output) {
            const QRegularExpression named(QStringLiteral("(0x[0-9a-f]+) \"Weston Compositor - screen%1\"").arg(output));
            Run(QStringLiteral("xdotool"),
                {"windowmove", named.match(tree).captured(1), QString::number(output * (kOutput.width() + kGap)),
                 "0"},
                Screen());
        }
        return true;
    }

    // Where the output-th output is on the virtual X display.
    static QRect OutputOnScreen(int output) {
        return QRect(QPoint(output * (kOutput.width() + kGap), 0), kOutput);
    }

    QString Failure() const { return failure; }

    // The environment of a program on the desktop: weston's socket and, if
    // any, XWayland's display; no platform chosen.
    QProcessEnvironment Session() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
        if (!xwaylandDisplay.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), xwaylandDisplay);
        return environment;
    }

    // Starts the raffle on the desktop with arguments, on the platform named
    // (none: the raffle's own choice).
    bool Launch(QProcess& raffle, const QString& platform, const QStringList& arguments) const {
        QProcessEnvironment environment = Session();
        if (!platform.isEmpty())
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        raffle.setProcessEnvironment(environment);
        raffle.setProcessChannelMode(QProcess::ForwardedChannels);
        raffle.start(QStringLiteral(RAFFLE_EXE), arguments);
        return raffle.waitForStarted();
    }

    // The X display weston is drawn into, where the test types and looks.
    QProcessEnvironment Screen() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), xDisplay);
        return environment;
    }

    // The raffle's window on XWayland's display, its client's place there;
    // nothing while it has none.
    QRect RaffleWindow(qint64 pid) const {
        const QString window = Run(QStringLiteral("xdotool"),
                                   {"search", "--onlyvisible", "--pid", QString::number(pid), "--name",
                                    QStringLiteral("^墨枢照片自动抽奖$")},
                                   XWayland())
                                   .section(u'\n', 0, 0);
        if (window.isEmpty())
            return {};
        const QString info = Run(QStringLiteral("xwininfo"), {"-id", window}, XWayland());
        const auto field = [&info](const char* name) {
            return QRegularExpression(QLatin1String(name) + QStringLiteral(":\\s+(-?\\d+)")).match(info).captured(1).toInt();
        };
        return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
    }

    // A key to the raffle's window on XWayland's display.
    void KeyThroughX(qint64 pid, const QString& key) const {
        const QString window = Run(QStringLiteral("xdotool"),
                                   {"search", "--onlyvisible", "--pid", QString::number(pid), "--name",
                                    QStringLiteral("^墨枢照片自动抽奖$")},
                                   XWayland())
                                   .section(u'\n', 0, 0);
        Run(QStringLiteral("xdotool"), {"key", "--window", window, key}, XWayland());
    }

    QProcessEnvironment XWayland() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), xwaylandDisplay);
        return environment;
    }

    void Key(const QString& key) const { Run(QStringLiteral("xdotool"), {"key", key}, Screen()); }

    QImage Grab() const {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("shot.png"));
        Run(QStringLiteral(RAFFLE_X11), {"grab", file}, Screen());
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

private:
    bool Fail(const QString& why) {
        failure = why;
        return false;
    }

    QTemporaryDir runtime;
    const QString socket = QStringLiteral("wayland-raffle");
    QProcess xvfb;
    QProcess weston;
    QString xDisplay;
    QString xwaylandDisplay;
    QString failure;
};

class WaylandTest : public QObject {
    Q_OBJECT

private slots:
    void fullScreenDrawsEveryControl();
    void xwaylandFullScreenKeepsThePlace();
    void screenOptionFillsTheSecondOutput_data();
    void screenOptionFillsTheSecondOutput();
    void platformChoice_data();
    void platformChoice();
    void pluginsChosen_data();
    void pluginsChosen();
};

namespace {

bool Magenta(QRgb p) {
    return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) > 200;
}

// The photo box's place on the screen, found by the magenta photo it shows.
QRect PhotoBox(const QImage& screen) {
    QRect box;
    for (int y = 0; y < kOutput.height(); ++y)
        for (int x = 0; x < kOutput.width(); ++x)
            if (Magenta(screen.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// What a part of the layout (in the layout's pixels) shows, with the layout
// at scale k and its origin at origin on the screen.
struct Look {
    const QImage& screen;
    QPointF origin;
    double k;

    QRect On(const QRect& layout) const {
        return QRectF(origin + QPointF(layout.topLeft()) * k, QSizeF(layout.size()) * k).toAlignedRect();
    }
    int Count(const QRect& layout, const std::function<bool(QRgb)>& test) const {
        const QRect area = On(layout) & screen.rect();
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += test(screen.pixel(x, y));
        return count;
    }
    int Area(const QRect& layout) const {
        const QRect area = On(layout) & screen.rect();
        return area.width() * area.height();
    }
};

// Loose thresholds: the lists' white and the face colour (about 240) are
// light, an undrawn control is black (0), and antialiased text at 12
// pixels has few pixels darker than mid grey.
bool Light(QRgb p) {
    return qGray(p) > 200;
}
bool Dark(QRgb p) {
    return qGray(p) < 110;
}
bool Red(QRgb p) {
    return qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80;
}

// Every control of the layout shows its content: both lists (the rows
// and the white below them), the photo box (empty before the first draw,
// then the photo on display), the banner, the button. The screen's pixels,
// not only the window's geometry: a control left undrawn is black.
QString EveryControlDrawn(const Look& look, bool drawn) {
    struct Part {
        const char* name;
        QRect layout;
        std::function<bool(QRgb)> test;
        double atLeast;  // of the part's pixels
    };
    const Part parts[] = {
        // Dark text on white: a black list would pass the first alone.
        {"the candidate list's rows", QRect(5, 21, 60, 24), Dark, 0.01},
        {"the candidate list's rows", QRect(5, 21, 60, 24), Light, 0.5},
        {"the candidate list below its rows", QRect(10, 100, 160, 340), Light, 1.0},
        {"the winner list's row", QRect(508, 21, 60, 12), Dark, drawn ? 0.01 : 0},
        {"the winner list's row", QRect(508, 21, 60, 12), Light, drawn ? 0.5 : 1.0},
        {"the winner list below its row", QRect(513, 100, 160, 340), Light, 1.0},
        {"the photo box", QRect(245, 133, 199, 183), drawn ? Magenta : Light, 1.0},
        {"the banner", QRect(200, 40, 290, 50), Red, 0.05},
        {"the button's caption", QRect(320, 348, 43, 17), Dark, 0.02},
    };
    for (const Part& part : parts) {
        const int count = look.Count(part.layout, part.test);
        if (count < part.atLeast * look.Area(part.layout))
            return QStringLiteral("%1: %2 of %3 pixels").arg(part.name).arg(count).arg(look.Area(part.layout));
    }
    return {};
}

// The raffle's window on screen, wherever it is: its red banner.
bool BannerShown(const QImage& screen) {
    return Look{screen, {}, 1}.Count(QRect(QPoint(), kOutput), Red) > 500;
}

QString Winners(const TestFolder& folder) {
    QFile record(QString::fromUtf8(folder.Path()) + QStringLiteral("winners.csv"));
    return record.open(QIODevice::ReadOnly) ? QString::fromUtf8(record.readAll()) : QString();
}

}  // namespace

void WaylandTest::fullScreenDrawsEveryControl() {
    Weston weston;
    QVERIFY2(weston.Start(false), qPrintable(weston.Failure()));
    TestFolder folder;
    // Larger than the box: stretched over all of it.
    for (const char* name : {"Anna.JPG", "Bert.JPG", "Carl.JPG"})
        folder.SolidPhoto(name, QSize(400, 300), QColor(255, 0, 255));
    QProcess raffle;
    QVERIFY(weston.Launch(raffle, QStringLiteral("wayland"), {QString::fromUtf8(folder.Path())}));
    // weston draws the pointer: into the output's corner, beside the full
    // screen layout and beyond any part of the window that is looked at.
    Run(QStringLiteral("xdotool"), {"mousemove", "1915", "1075"}, weston.Screen());

    QImage screen;
    QVERIFY(RaffleProcess::Until([&] { return BannerShown(weston.Grab()); }));

    // Full screen: the layout as large as fits on the output, centred, and
    // every control drawn as soon as it shows.
    const double k = std::min(kOutput.width() / 688.0, kOutput.height() / 453.0);
    const QPointF origin((kOutput.width() - 688 * k) / 2, (kOutput.height() - 453 * k) / 2);
    QString undrawn;
    const auto fullScreenDrawn = [&](bool drawn) {
        weston.Key(QStringLiteral("F11"));
        const QRect banner(200, 40, 290, 50);
        QVERIFY(RaffleProcess::Until([&] {
            screen = weston.Grab();
            const Look look{screen, origin, k};
            return look.Count(banner, Red) > look.Area(banner) / 20;
        }));
        QVERIFY2(RaffleProcess::Until([&] {
            return (screen = weston.Grab(), undrawn = EveryControlDrawn({screen, origin, k}, drawn)).isEmpty();
        }, kAtOnceMs), qPrintable(undrawn));
    };
    fullScreenDrawn(false);
    if (QTest::currentTestFailed())
        return;

    // One draw, by the keyboard, so that a photo stays on display and the
    // winner list has its row.
    weston.Key(QStringLiteral("space"));
    QVERIFY(RaffleProcess::Until([&] { return !PhotoBox(weston.Grab()).isEmpty(); }));
    weston.Key(QStringLiteral("space"));
    QVERIFY(RaffleProcess::Until([&] { return Winners(folder).count(u'\n') == 2; }));

    weston.Key(QStringLiteral("Escape"));
    QPoint windowOrigin;
    const auto windowShown = [&] {
        screen = weston.Grab();
        const QRect box = PhotoBox(screen);
        windowOrigin = box.topLeft() - QPoint(240, 128);
        return box.size() == QSize(209, 193);
    };
    QVERIFY(RaffleProcess::Until(windowShown));
    const auto windowDrawn = [&] {
        if (!windowShown())
            return QStringLiteral("the photo box is gone");
        return EveryControlDrawn({screen, windowOrigin, 1}, true);
    };
    QVERIFY2(RaffleProcess::Until([&] { return (undrawn = windowDrawn()).isEmpty(); }, kAtOnceMs), qPrintable(undrawn));
    const auto desktop = [](QRgb p) { return qAbs(qBlue(p) - kBackground.blue()) < 10 && qRed(p) < 60; };
    for (const QPoint& beyond : {windowOrigin + QPoint(688 + 15, 200), windowOrigin + QPoint(300, 453 + 15)})
        QVERIFY2(desktop(screen.pixel(beyond)),
                 qPrintable(QStringLiteral("%1,%2 is not the desktop").arg(beyond.x()).arg(beyond.y())));

    // And full screen again, with the photo on display.
    fullScreenDrawn(true);
    RaffleProcess::End(raffle);
}

// Through XWayland weston put the window back 32 pixels up and left of
// where it was after every full screen, until its title bar was off the
// screen; the window now comes back where it was, every time.
void WaylandTest::xwaylandFullScreenKeepsThePlace() {
    Weston weston;
    QVERIFY2(weston.Start(true), qPrintable(weston.Failure()));
    TestFolder folder;
    folder.SolidPhoto("Anna.JPG", QSize(100, 100), QColor(255, 0, 255));
    QProcess raffle;
    QVERIFY(weston.Launch(raffle, {}, {QString::fromUtf8(folder.Path())}));
    // Where weston placed it, once it shows it.
    QVERIFY(RaffleProcess::Until([&] { return BannerShown(weston.Grab()); }));
    const QRect place = weston.RaffleWindow(raffle.processId());
    QCOMPARE(place.size(), QSize(688, 453));
    for (int cycle = 1; cycle <= 3; ++cycle) {
        weston.KeyThroughX(raffle.processId(), QStringLiteral("F11"));
        QVERIFY2(RaffleProcess::Until([&] {
            return weston.RaffleWindow(raffle.processId()) == QRect(QPoint(0, 0), kOutput);
        }), qPrintable(QStringLiteral("cycle %1: not full screen").arg(cycle)));
        weston.KeyThroughX(raffle.processId(), QStringLiteral("Escape"));
        QRect back;
        QVERIFY2(RaffleProcess::Until([&] { return (back = weston.RaffleWindow(raffle.processId())) == place; }),
                 qPrintable(QStringLiteral("cycle %1: back at %2,%3 %4x%5, not at %6,%7").arg(cycle)
                                .arg(back.x()).arg(back.y()).arg(back.width()).arg(back.height())
                                .arg(place.x()).arg(place.y())));
    }
    RaffleProcess::End(raffle);
}

void WaylandTest::screenOptionFillsTheSecondOutput_data() {
    QTest::addColumn<QString>("platform");  // none: through XWayland
    QTest::addColumn<QString>("screen");
    QTest::newRow("through XWayland") << QString() << QStringLiteral("XWAYLAND1");
    QTest::newRow("natively") << QStringLiteral("wayland") << QStringLiteral("screen1");
}

// Two outputs side by side, as a laptop and a projector: --screen names
// the second, and the raffle starts full screen there.
void WaylandTest::screenOptionFillsTheSecondOutput() {
    QFETCH(QString, platform);
    QFETCH(QString, screen);
    Weston weston;
    QVERIFY2(weston.Start(platform.isEmpty(), 2), qPrintable(weston.Failure()));
    TestFolder folder;
    folder.SolidPhoto("Anna.JPG", QSize(100, 100), QColor(255, 0, 255));
    QProcess raffle;
    QVERIFY(weston.Launch(raffle, platform, {"--screen", screen, "--full-screen", QString::fromUtf8(folder.Path())}));

    // The banner, as large as the layout is drawn on an output, on the
    // second and not on the first.
    const double k = std::min(kOutput.width() / 688.0, kOutput.height() / 453.0);
    const QRect banner(200, 40, 290, 50);
    const auto bannerOn = [&](const QImage& shot, int output) {
        const QPointF origin = QPointF(Weston::OutputOnScreen(output).topLeft()) +
                               QPointF((kOutput.width() - 688 * k) / 2, (kOutput.height() - 453 * k) / 2);
        const Look look{shot, origin, k};
        return look.Count(banner, Red) > look.Area(banner) / 20;
    };
    QImage shot;
    QVERIFY2(RaffleProcess::Until([&] { return bannerOn(shot = weston.Grab(), 1); }),
             "not full screen on the second output");
    QVERIFY(!bannerOn(shot, 0));
    if (platform.isEmpty())
        QCOMPARE(weston.RaffleWindow(raffle.processId()), QRect(QPoint(kOutput.width(), 0), kOutput));
    RaffleProcess::End(raffle);
}

void WaylandTest::platformChoice_data() {
    QTest::addColumn<QString>("platformVariable");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("throughX");
    QTest::newRow("no platform chosen") << QString() << QStringList() << true;
    QTest::newRow("QT_QPA_PLATFORM=wayland") << QStringLiteral("wayland") << QStringList() << false;
    QTest::newRow("-platform wayland") << QString() << QStringList{"-platform", "wayland"} << false;
}

// A session with XWayland: the raffle goes through X unless the user chose,
// and there asks for its place in the middle of the desktop, where every
// X11 window manager but weston's own puts it.
void WaylandTest::platformChoice() {
    QFETCH(QString, platformVariable);
    QFETCH(QStringList, arguments);
    QFETCH(bool, throughX);
    Weston weston;
    QVERIFY2(weston.Start(true), qPrintable(weston.Failure()));
    TestFolder folder;
    folder.SolidPhoto("Anna.JPG", QSize(100, 100), QColor(255, 0, 255));
    QProcess raffle;
    QVERIFY(weston.Launch(raffle, platformVariable, arguments << QString::fromUtf8(folder.Path())));

    // On screen either way.
    QVERIFY(RaffleProcess::Until([&] { return BannerShown(weston.Grab()); }));
    const QString window = Run(QStringLiteral("xdotool"),
                               {"search", "--onlyvisible", "--pid", QString::number(raffle.processId()), "--name",
                                QStringLiteral("^墨枢照片自动抽奖$")},
                               weston.XWayland())
                               .section(u'\n', 0, 0);
    QCOMPARE(!window.isEmpty(), throughX);
    if (throughX) {
        // The place it asked for: centred on XWayland's desktop, which is
        // weston's output. No frame extents are offered, so the window is
        // placed as if it had no frame.
        const QString hints = Run(QStringLiteral("xprop"), {"-id", window, "WM_NORMAL_HINTS"}, weston.XWayland());
        const auto place = QRegularExpression(QStringLiteral("user specified location: (\\d+), (\\d+)")).match(hints);
        QVERIFY2(place.hasMatch(), qPrintable(hints));
        QCOMPARE(QPoint(place.captured(1).toInt(), place.captured(2).toInt()),
                 QPoint((kOutput.width() - 688) / 2, (kOutput.height() - 453) / 2));
        // And the keyboard reaches it through X: a draw, recorded.
        const auto press = [&] {
            Run(QStringLiteral("xdotool"), {"key", "--window", window, "space"}, weston.XWayland());
        };
        press();
        QVERIFY(RaffleProcess::Until([&] { return !PhotoBox(weston.Grab()).isEmpty(); }));
        press();
        QVERIFY(RaffleProcess::Until([&] { return Winners(folder).contains(QStringLiteral("Anna")); }));
    }
    RaffleProcess::End(raffle);
}

void WaylandTest::pluginsChosen_data() {
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArray>("platformVariable");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("plugins");
    const QByteArray throughX = "xcb;wayland";
    QTest::newRow("an X display") << QByteArrayList{"photo-raffle"} << QByteArray() << QByteArray(":0") << throughX;
    QTest::newRow("no X display") << QByteArrayList{"photo-raffle"} << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("QT_QPA_PLATFORM") << QByteArrayList{"photo-raffle"} << QByteArray("wayland") << QByteArray(":0")
                                     << QByteArray();
    QTest::newRow("QT_QPA_PLATFORM empty") << QByteArrayList{"photo-raffle"} << QByteArray("") << QByteArray(":0")
                                           << throughX;
    QTest::newRow("-platform") << QByteArrayList{"photo-raffle", "-platform", "wayland", "photos"} << QByteArray()
                               << QByteArray(":0") << QByteArray();
    QTest::newRow("--platform") << QByteArrayList{"photo-raffle", "photos", "--platform", "xcb"} << QByteArray()
                                << QByteArray(":0") << QByteArray();
    QTest::newRow("a folder named platform") << QByteArrayList{"photo-raffle", "platform"} << QByteArray()
                                             << QByteArray(":0") << throughX;
    QTest::newRow("the program named -platform") << QByteArrayList{"-platform"} << QByteArray() << QByteArray(":0")
                                                 << throughX;
}

void WaylandTest::pluginsChosen() {
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, platformVariable);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, plugins);
    QCOMPARE(PlatformChoice::Plugins(arguments, platformVariable, display), plugins);
}

QTEST_GUILESS_MAIN(WaylandTest)
#include "tst_wayland.moc"
