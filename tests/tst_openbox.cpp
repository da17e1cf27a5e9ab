// The real executable under a real window manager (openbox) on a virtual X
// display: the window's outer frame, title bar included, is centred.

#include "WindowManager.h"
#include "RaffleProcess.h"
#include "TestFolder.h"

#include <QTest>

class OpenboxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void outerFrameIsCentredAndStays_data();
    void outerFrameIsCentredAndStays();

private:
    WindowManager openbox;
    TestFolder folder;
};

namespace {

// The virtual screen the test runs on (see tests/CMakeLists.txt).
constexpr QSize kScreen(1280, 800);

}  // namespace

void OpenboxTest::initTestCase() {
    QVERIFY2(openbox.Start(), qPrintable(openbox.Failure()));
    for (const char* name : {"甲.JPG", "乙.JPG", "Dora.JPG"})
        folder.SolidPhoto(name, QSize(50, 50), Qt::red);
}

void OpenboxTest::outerFrameIsCentredAndStays_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("clientWidth");
    QTest::newRow("96 dpi") << 96 << 688;
    QTest::newRow("144 dpi, scaled by 1.5") << 144 << 1032;
}

void OpenboxTest::outerFrameIsCentredAndStays() {
    QFETCH(int, dpi);
    QFETCH(int, clientWidth);
    WindowManager::SetDesktopDpi(dpi);

    RaffleProcess raffle(folder.Path());
    raffle.Tell("place");
    QVERIFY(raffle.Start());
    // Once the program says the window has settled where it is to stay.
    const auto settledAsAWindow = [&raffle] {
        return RaffleProcess::Until([&raffle] {
            const QStringList told = raffle.Told("place");
            return !told.isEmpty() && told.last().endsWith(QLatin1String(": a window"));
        });
    };
    QVERIFY(settledAsAWindow());
    const QRect client = raffle.Geometry();
    const QRect frame = raffle.FrameGeometry();
    QCOMPARE(client.width(), clientWidth);
    // Really framed: a title bar above the window, a border or none beside it.
    QVERIFY2(frame.top() < client.top() && frame.contains(client), qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                 .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    // Centred: the margins on either side equal, or an odd pixel more on
    // the right and at the bottom.
    const int rightMargin = kScreen.width() - 1 - frame.right();
    const int bottomMargin = kScreen.height() - 1 - frame.bottom();
    QVERIFY2(rightMargin - frame.left() == 0 || rightMargin - frame.left() == 1,
             qPrintable(QStringLiteral("%1 left, %2 right").arg(frame.left()).arg(rightMargin)));
    QVERIFY2(bottomMargin - frame.top() == 0 || bottomMargin - frame.top() == 1,
             qPrintable(QStringLiteral("%1 top, %2 bottom").arg(frame.top()).arg(bottomMargin)));

    // Placed once: it stays there, also when restored after minimising,
    // once the program has settled again.
    RaffleProcess::Run(QStringLiteral("xdotool"), {"windowminimize", "--sync", raffle.Window()});
    RaffleProcess::Run(QStringLiteral("xdotool"), {"windowactivate", "--sync", raffle.Window()});
    raffle.Told("place");
    QVERIFY(settledAsAWindow());
    QCOMPARE(raffle.FrameGeometry(), frame);

    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
}

QTEST_GUILESS_MAIN(OpenboxTest)
#include "tst_openbox.moc"
