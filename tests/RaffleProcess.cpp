#include "RaffleProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

RaffleProcess::RaffleProcess(const QByteArray& folder) : folder(folder) {}

RaffleProcess::~RaffleProcess() {
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
}

bool RaffleProcess::Until(const std::function<bool()>& condition, int ms) {
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

QString RaffleProcess::Run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool RaffleProcess::Start(const QStringList& arguments) {
    return Launch(arguments) && WaitForMainWindow();
}

bool RaffleProcess::Launch(const QStringList& arguments) {
    const QString exe = QFile::decodeName(folder) + QStringLiteral("photo-raffle");
    QFile::remove(exe);
    if (!QFile::copy(QStringLiteral(RAFFLE_EXE), exe))
        return false;
    process.setWorkingDirectory(QFile::decodeName(folder));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("./photo-raffle"), arguments);
    return process.waitForStarted();
}

bool RaffleProcess::WaitForMainWindow(const QString& besides) {
    mainWindow = WaitForWindow(QStringLiteral("^墨枢照片自动抽奖$"), besides);
    return !mainWindow.isEmpty();
}

QString RaffleProcess::WaitForWindow(const QString& namePattern, const QString& besides) const {
    // Asked every 20 ms: xdotool's own --sync asks every half second, which
    // the many starts of the tests add up.
    const QString pid = QString::number(process.processId());
    const QDeadlineTimer deadline(20000);
    while (process.state() == QProcess::Running && !deadline.hasExpired()) {
        const QStringList windows =
            Run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", pid, "--name", namePattern})
                .split(u'\n', Qt::SkipEmptyParts);
        for (const QString& window : windows)
            if (window != besides)
                return window;
        QThread::msleep(20);
    }
    return QString();
}

QString RaffleProcess::Title() const {
    return Run(QStringLiteral("xdotool"), {"getwindowname", mainWindow});
}

QRect RaffleProcess::Geometry() const {
    return WindowGeometry(mainWindow);
}

QRect RaffleProcess::WindowGeometry(const QString& window) {
    const QString info = Run(QStringLiteral("xwininfo"), {"-id", window});
    const auto number = [&info](const char* label) {
        return QRegularExpression(QLatin1String(label) + QStringLiteral(":\\s+(-?\\d+)")).match(info).captured(1).toInt();
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
}

QRect RaffleProcess::FrameGeometry() const {
    const QRegularExpression rootId(QStringLiteral("Root window id: (0x[0-9a-f]+)"));
    const QRegularExpression parentId(QStringLiteral("Parent window id: (0x[0-9a-f]+)"));
    QString window = mainWindow;
    for (;;) {
        const QString tree = Run(QStringLiteral("xwininfo"), {"-tree", "-id", window});
        const QString parent = parentId.match(tree).captured(1);
        if (parent.isEmpty() || parent == rootId.match(tree).captured(1))
            break;
        window = parent;
    }
    return WindowGeometry(window);
}

void RaffleProcess::Key(const QString& key) {
    Run(QStringLiteral("xdotool"), {"key", "--window", mainWindow, key});
}

void RaffleProcess::KeyToFocused(const QString& window, const QString& key) {
    Run(QStringLiteral("xdotool"), {"windowfocus", "--sync", window});
    Run(QStringLiteral("xdotool"), {"key", key});
}

void RaffleProcess::Type(const QString& key) {
    Run(QStringLiteral("xdotool"), {"mousemove", "0", "0"});
    Run(QStringLiteral("xdotool"), {"key", key});
}

QStringList RaffleProcess::ErrorBoxes() const {
    // The boxes carry the program's title as their caption, like the window.
    QStringList boxes = Run(QStringLiteral("xdotool"),
                            {"search", "--onlyvisible", "--pid", QString::number(process.processId()), "--name",
                             QStringLiteral("^墨枢照片自动抽奖$")})
                            .split(u'\n', Qt::SkipEmptyParts);
    boxes.removeAll(mainWindow);
    return boxes;
}

int RaffleProcess::DismissErrorBoxes() {
    // Closed as a window manager closes them, the same as OK. A key sent
    // with xdotool can be left held down on the X server when the box goes
    // away between its press and its release, and then repeats into the
    // raffle's button.
    const QStringList boxes = ErrorBoxes();
    for (const QString& box : boxes)
        Run(QStringLiteral(RAFFLE_X11), {"close", box});
    return int(boxes.size());
}

void RaffleProcess::PressButton() {
    DismissErrorBoxes();
    Key(QStringLiteral("space"));
}

namespace {

// BMP: written and read back at once, where PNG spends a while
// compressing, and the tests grab the screen thousands of times.
QImage GrabScreen(const QStringList& window) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shot.bmp"));
    RaffleProcess::Run(QStringLiteral(RAFFLE_X11), QStringList{"grab", file} + window);
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

}  // namespace

QImage RaffleProcess::Grab() const {
    return GrabScreen({});
}

QImage RaffleProcess::GrabWindow() const {
    // One helper finds the window and grabs only its part of the screen.
    return GrabScreen({mainWindow});
}

bool RaffleProcess::Watch(const QPoint& point, const std::function<bool(QRgb)>& seen, int ms) {
    QProcess watcher;
    watcher.start(QStringLiteral(RAFFLE_X11),
                  {QStringLiteral("watch"), QString::number(point.x()), QString::number(point.y()), QString::number(ms)});
    const QDeadlineTimer deadline(ms + 5000);  // the watcher's own start besides
    bool done = false;
    while (!done && !deadline.hasExpired()) {
        if (!watcher.canReadLine() && !watcher.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;  // the watch ended, or the deadline passed
        while (!done && watcher.canReadLine())
            done = !seen(0xff000000 | watcher.readLine().trimmed().toUInt(nullptr, 16));
    }
    watcher.kill();
    watcher.waitForFinished();
    return done;
}

QImage RaffleProcess::PressSeeing(const QRect& area) const {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("seen.png"));
    Run(QStringLiteral(RAFFLE_X11), {"press", mainWindow, QString::number(area.x()), QString::number(area.y()),
                                     QString::number(area.width()), QString::number(area.height()), file});
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

QImage RaffleProcess::ListRow(const QImage& window, int left, int row) {
    return window.copy(left, kRowsTop + row * 12, 179, 12);
}

int RaffleProcess::RowsWithText(const QImage& window, int listLeft) {
    int rows = 0;
    for (int row = 0; row < 35; ++row) {
        const int top = 1 + 18 + 2 + row * 12;  // panel bevel, header, list frame
        bool text = false;
        for (int y = top; y < top + 12 && !text; ++y)
            for (int x = listLeft + 3; x < listLeft + 60 && !text; ++x)
                text = qGray(window.pixel(x, y)) < 128;
        rows += text;
    }
    return rows;
}

void RaffleProcess::Kill() {
    process.kill();
}

void RaffleProcess::Close() {
    Run(QStringLiteral(RAFFLE_X11), {"close", mainWindow});
}

int RaffleProcess::WaitForExit(int ms) {
    if (!process.waitForFinished(ms))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
