#include "RaffleProcess.h"

#include "XScreen.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// This display, read in this process: starting a program to grab the
// screen or to find a window costs more than the reading itself, and the
// tests do both thousands of times.
const XScreen& Screen() {
    static QByteArray display;
    static std::unique_ptr<XScreen> screen;
    if (!screen || display != qgetenv("DISPLAY")) {
        display = qgetenv("DISPLAY");
        screen = std::make_unique<XScreen>();
    }
    return *screen;
}

// Whether a window has drawn itself: a window the program has only just
// shown holds one colour (what lay beneath it, or black), and does not yet
// take the keys sent to it.
bool Drawn(const QImage& window) {
    if (window.isNull())
        return false;
    const QRgb first = window.pixel(0, 0);
    for (int y = 0; y < window.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(window.constScanLine(y));
        if (!std::all_of(line, line + window.width(), [first](QRgb pixel) { return pixel == first; }))
            return true;
    }
    return false;
}

}  // namespace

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
    process.setProcessChannelMode(keepErrors ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("./photo-raffle"), arguments);
    return process.waitForStarted();
}

QByteArray RaffleProcess::Errors() {
    errors += process.readAllStandardError();
    return errors;
}

bool RaffleProcess::WaitForMainWindow(const QString& besides) {
    mainWindow = WaitForWindow(QStringLiteral("^墨枢照片自动抽奖$"), besides);
    return !mainWindow.isEmpty();
}

QString RaffleProcess::WaitForWindow(const QString& namePattern, const QString& besides) const {
    // Asked every 20 ms, in this process: xdotool's own --sync asks every
    // half second, which the many starts of the tests add up.
    const QRegularExpression name(namePattern, QRegularExpression::CaseInsensitiveOption);
    const QDeadlineTimer deadline(20000);
    while (process.state() == QProcess::Running && !deadline.hasExpired()) {
        if (Screen().IsOpen())
            for (const XScreen::WindowId window : Screen().WindowsOf(process.processId(), name))
                if (QString::number(window) != besides && Drawn(Screen().ShotOfWindow(window)))
                    return QString::number(window);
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
    return Screen().IsOpen() ? Screen().Area(window.toULong(nullptr, 0)) : QRect();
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

QImage RaffleProcess::Grab() const {
    const XScreen& screen = Screen();
    return screen.IsOpen() ? screen.Shot(QRect(QPoint(0, 0), screen.Size())) : QImage();
}

QImage RaffleProcess::GrabWindow() const {
    return Screen().IsOpen() ? Screen().ShotOfWindow(mainWindow.toULong(nullptr, 0)) : QImage();
}

bool RaffleProcess::Watch(const QPoint& point, const std::function<bool(QRgb)>& seen, int ms) {
    // Every two milliseconds: a face on screen for a single frame is seen,
    // and the X server keeps the time to draw the next.
    const QDeadlineTimer deadline(ms);
    std::optional<QRgb> last;
    while (!deadline.hasExpired() && Screen().IsOpen()) {
        const QImage shot = Screen().Shot(QRect(point, QSize(1, 1)));
        if (shot.isNull())
            return false;
        if (const QRgb now = shot.pixel(0, 0); now != last) {
            if (!seen(now))
                return true;
            last = now;
        }
        QThread::msleep(2);
    }
    return false;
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
