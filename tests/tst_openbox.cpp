// The real executable under a real window manager (openbox) on a virtual X
// display: the window's outer frame, title bar included, is centred.

#include "RaffleProcess.h"
#include "TestFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class OpenboxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void outerFrameIsCentredAndStays_data();
    void outerFrameIsCentredAndStays();

private:
    static void SetDesktopDpi(int dpi);

    QTemporaryDir home;
    QProcess openbox;
    TestFolder folder;
};

namespace {

// The screen xvfb-run gives the test (see tests/CMakeLists.txt).
constexpr QSize kScreen(1280, 800);

}  // namespace

void OpenboxTest::initTestCase() {
    // openbox's own defaults, not whatever the user running the tests has set up.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    openbox.setProcessChannelMode(QProcess::MergedChannels);
    openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    QVERIFY2(openbox.waitForStarted(), "openbox is not installed");
    // A window manager announces itself with a check window on the root.
    QElapsedTimer waiting;
    waiting.start();
    while (!RaffleProcess::Run(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains(u'#')) {
        QVERIFY2(openbox.state() == QProcess::Running, openbox.readAll().constData());
        QVERIFY2(waiting.elapsed() < 10000, "openbox did not take over the display");
        QTest::qWait(50);
    }
    for (const char* name : {"甲.JPG", "乙.JPG", "Dora.JPG"})
        folder.SolidPhoto(name, QSize(50, 50), Qt::red);
}

void OpenboxTest::cleanupTestCase() {
    openbox.terminate();
    openbox.waitForFinished();
}

void OpenboxTest::SetDesktopDpi(int dpi) {
    // Qt reads Xft.dpi at start and scales by dpi / 96. openbox holds the
    // display open, so the setting outlives xrdb's own connection.
    QTemporaryDir dir;
    QFile resources(dir.filePath(QStringLiteral("resources")));
    QVERIFY(resources.open(QIODevice::WriteOnly));
    resources.write("Xft.dpi: " + QByteArray::number(dpi) + '\n');
    resources.close();
    RaffleProcess::Run(QStringLiteral("xrdb"), {"-nocpp", "-merge", resources.fileName()});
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
    SetDesktopDpi(dpi);

    RaffleProcess raffle(folder.Path());
    QVERIFY(raffle.Start());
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

    // Placed once: it stays there, also when restored after minimising.
    QTest::qWait(1000);
    QCOMPARE(raffle.FrameGeometry(), frame);
    RaffleProcess::Run(QStringLiteral("xdotool"), {"windowminimize", "--sync", raffle.Window()});
    RaffleProcess::Run(QStringLiteral("xdotool"), {"windowactivate", "--sync", raffle.Window()});
    QTest::qWait(300);
    QCOMPARE(raffle.FrameGeometry(), frame);

    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
}

QTEST_GUILESS_MAIN(OpenboxTest)
#include "tst_openbox.moc"
