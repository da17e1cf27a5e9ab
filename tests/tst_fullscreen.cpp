// Full screen on a projector's screen (1920 x 1080), under openbox: the
// whole layout scaled up sharp, and the window back in its place after; and
// F11 under fluxbox and with no window manager at all.

#include "JpegWriter.h"
#include "WindowManager.h"
#include "RaffleProcess.h"
#include "TestFolder.h"

#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <optional>

class FullScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void layoutIsScaledToTheScreen();
    void stripesKeepTheirContrast();
    void f11GivesTheWindowBackInItsPlace();
    void f11FillsTheScreenUnderAnyWindowManager_data();
    void f11FillsTheScreenUnderAnyWindowManager();

private:
    // Replaces the window manager managing the display: none when program
    // is empty.
    void Manage(const QString& program);

    std::optional<WindowManager> windowManager;
};

namespace {

// The virtual screen the test runs on (see tests/CMakeLists.txt).
constexpr QSize kScreen(1920, 1080);

// The layout's scale on that screen, and the photo box's place there: the
// layout of 688 x 453 as large as fits, centred.
const double kScale = std::min(1920.0 / 688, 1080.0 / 453);
const QRectF kPhotoBox((1920 - 688 * kScale) / 2 + 240 * kScale, (1080 - 453 * kScale) / 2 + 128 * kScale,
                       209 * kScale, 193 * kScale);

// Starts the raffle full screen on a folder of one photo, presses Start,
// and Stop once the box shows the photo, which stays on display.
void StartAndDrawOnce(RaffleProcess& raffle) {
    QVERIFY(raffle.Start({QStringLiteral("--full-screen")}));
    QVERIFY2(RaffleProcess::Until([&raffle] { return raffle.Geometry() == QRect(QPoint(0, 0), kScreen); }, 10000),
             "not full screen");
    const QPoint centre = kPhotoBox.center().toPoint();
    // The empty box once the window has drawn it at its new size: one
    // colour over the whole box, where the screen showed black before.
    const QRect inside = kPhotoBox.toRect().adjusted(4, 4, -4, -4);
    const QPoint corners[] = {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight()};
    QRgb empty = 0;
    QVERIFY2(RaffleProcess::Until([&] {
        const QImage screen = raffle.Grab();
        empty = screen.pixel(centre);
        return qGray(empty) > 0 && std::all_of(std::begin(corners), std::end(corners),
                                               [&](QPoint corner) { return screen.pixel(corner) == empty; });
    }, 10000), "the window never drew the empty box full screen");
    raffle.Key(QStringLiteral("space"));
    QVERIFY2(RaffleProcess::Until([&] { return raffle.Grab().pixel(centre) != empty; }, 10000), "no photo shown");
    raffle.Key(QStringLiteral("space"));
}

}  // namespace

void FullScreenTest::initTestCase() {
    Manage(QStringLiteral("openbox"));
}

void FullScreenTest::Manage(const QString& program) {
    windowManager.reset();
    if (program.isEmpty())
        return;
    windowManager.emplace(program);
    QVERIFY2(windowManager->Start(), qPrintable(windowManager->Failure()));
}

void FullScreenTest::layoutIsScaledToTheScreen() {
    TestFolder folder;
    const QColor magenta(255, 0, 255);
    folder.SolidPhoto("only.JPG", QSize(2000, 1500), magenta);
    RaffleProcess raffle(folder.Path());
    StartAndDrawOnce(raffle);
    if (QTest::currentTestFailed())
        return;

    // The photo, stretched over the box, shows where the box is.
    const QImage screen = raffle.Grab();
    QRect box;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if (qRed(screen.pixel(x, y)) > 200 && qGreen(screen.pixel(x, y)) < 60 && qBlue(screen.pixel(x, y)) > 200)
                box |= QRect(x, y, 1, 1);
    const auto near = [](double a, double b) { return std::abs(a - b) <= 1; };
    QVERIFY2(near(box.x(), kPhotoBox.x()) && near(box.y(), kPhotoBox.y()) && near(box.width(), kPhotoBox.width()) &&
                 near(box.height(), kPhotoBox.height()),
             qPrintable(QStringLiteral("box at %1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
}

void FullScreenTest::stripesKeepTheirContrast() {
    // Black and white stripes 4 device pixels wide in the full-screen box:
    // 3.5 times the box in the photo, so 14 pixels wide there. Made for the
    // window's small box (a decode at 1/8) and enlarged, they would blur
    // into grey.
    const QSize photo(qRound(kPhotoBox.width() * 3.5), qRound(kPhotoBox.height() * 3.5));
    QImage stripes(photo, QImage::Format_RGB888);
    for (int x = 0; x < photo.width(); ++x)
        for (int y = 0; y < photo.height(); ++y)
            stripes.setPixel(x, y, (x / 14) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    TestFolder folder;
    folder.Photo("stripes.JPG", stripes);
    RaffleProcess raffle(folder.Path());
    StartAndDrawOnce(raffle);
    if (QTest::currentTestFailed())
        return;

    // The middle of each stripe, along the middle row of the box.
    const QImage screen = raffle.Grab();
    const int row = qRound(kPhotoBox.center().y());
    int pairs = 0;
    int sharp = 0;
    int previous = -1;
    for (double x = kPhotoBox.left() + 2; x + 2 < kPhotoBox.right(); x += 4) {
        const int grey = qGray(screen.pixel(int(x), row));
        if (previous >= 0) {
            ++pairs;
            sharp += std::abs(grey - previous) >= 160;
        }
        previous = grey;
    }
    QVERIFY2(pairs > 100 && sharp >= pairs * 9 / 10, qPrintable(QStringLiteral("%1 of %2").arg(sharp).arg(pairs)));
    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
}

void FullScreenTest::f11GivesTheWindowBackInItsPlace() {
    TestFolder folder;
    folder.SolidPhoto("a.JPG", QSize(50, 50), Qt::red);
    RaffleProcess raffle(folder.Path());
    QVERIFY(raffle.Start());
    const QRect window = raffle.Geometry();
    QCOMPARE(window.size(), QSize(688, 453));
    // Under the sanitizers, four tests at a time and a build beside them,
    // the window once took just over 5 s to come back to its place.
    constexpr int kPlacedMs = 20000;
    raffle.Key(QStringLiteral("F11"));
    QTRY_COMPARE_WITH_TIMEOUT(raffle.Geometry(), QRect(QPoint(0, 0), kScreen), kPlacedMs);
    raffle.Key(QStringLiteral("F11"));
    QTRY_COMPARE_WITH_TIMEOUT(raffle.Geometry(), window, kPlacedMs);
    // And once more, by a double click on the banner, and back by Esc.
    const QPoint banner = window.topLeft() + QPoint(250, 66);
    RaffleProcess::Run(QStringLiteral("xdotool"), {"mousemove", QString::number(banner.x()), QString::number(banner.y()),
                                                   "click", "--repeat", "2", "--delay", "80", "1"});
    QTRY_COMPARE_WITH_TIMEOUT(raffle.Geometry(), QRect(QPoint(0, 0), kScreen), kPlacedMs);
    raffle.Key(QStringLiteral("Escape"));
    QTRY_COMPARE_WITH_TIMEOUT(raffle.Geometry(), window, kPlacedMs);
    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
}

void FullScreenTest::f11FillsTheScreenUnderAnyWindowManager_data() {
    QTest::addColumn<QString>("windowManager");
    // fluxbox once left the window a title bar's height low in the
    // full-screen frame; with none, F11 waited for a click on the window.
    QTest::newRow("fluxbox") << QStringLiteral("fluxbox");
    QTest::newRow("no window manager") << QString();
}

void FullScreenTest::f11FillsTheScreenUnderAnyWindowManager() {
    QFETCH(QString, windowManager);
    const auto backToOpenbox = qScopeGuard([this] { Manage(QStringLiteral("openbox")); });
    Manage(windowManager);
    if (QTest::currentTestFailed())
        return;
    TestFolder folder;
    folder.SolidPhoto("a.JPG", QSize(50, 50), Qt::red);
    RaffleProcess raffle(folder.Path());
    QVERIFY(raffle.Start());
    const QRect window = raffle.Geometry();
    // Typed, not sent to the window: it must have the focus to take it.
    RaffleProcess::Type(QStringLiteral("F11"));
    QTRY_COMPARE(raffle.Geometry(), QRect(QPoint(0, 0), kScreen));
    RaffleProcess::Type(QStringLiteral("F11"));
    // Back to the window's size. Without a window manager the place is
    // the window's own; fluxbox, busy beside other tests, has been seen
    // to take over 15 s to move it back to where it was.
    QTRY_COMPARE(raffle.Geometry().size(), window.size());
    if (windowManager.isEmpty())
        QTRY_COMPARE(raffle.Geometry(), window);
    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
}

QTEST_GUILESS_MAIN(FullScreenTest)
#include "tst_fullscreen.moc"
