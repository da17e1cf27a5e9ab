// Full screen with two screens side by side (a laptop and a projector):
// the window fills the screen it is on, and only that one.

#include "TestFolder.h"
#include "photo/PhotoView.h"
#include "window/RaffleWindow.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// ScreensTest puts RaffleWindow in full screen on each named offscreen screen. It checks the
// window's geometry and where the photo box lands, then leaves full screen and checks the window
// is back to 688 x 453 on the same screen.
class ScreensTest : public QObject {
    Q_OBJECT

private slots:
    void fullScreenFillsTheScreenItIsOn_data();
    void fullScreenFillsTheScreenItIsOn();

private:
    // Both rows open the window on this folder, with no files added.
    TestFolder folder;
};

void ScreensTest::fullScreenFillsTheScreenItIsOn_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QRect>("photoBox");
    // The layout of 688 x 453 as large as fits, centred; the photo box at
    // 240, 128, 209 x 193 in it.
    const auto box = [](const QRect& screen) {
        // k scales by the tighter side. On the laptop, 1280/688 ≈ 1.860 and 800/453 ≈ 1.766, so k
        // ≈ 1.766, the layout is about 1215 px wide, and left ≈ 32.5. On the projector k =
        // 1080/453 ≈ 2.384 and left ≈ 1280 + 140.
        const double k = std::min(screen.width() / 688.0, screen.height() / 453.0);
        const double left = screen.x() + (screen.width() - 688 * k) / 2;
        const double top = screen.y() + (screen.height() - 453 * k) / 2;
        // Rounded to whole pixels. The check below allows each value to be off by 1.
        return QRect(qRound(left + 240 * k), qRound(top + 128 * k), qRound(209 * k), qRound(193 * k));
    };
    QTest::newRow("laptop") << "laptop" << QRect(0, 0, 1280, 800) << box(QRect(0, 0, 1280, 800));
    QTest::newRow("projector") << "projector" << QRect(1280, 0, 1920, 1080) << box(QRect(1280, 0, 1920, 1080));
}

void ScreensTest::fullScreenFillsTheScreenItIsOn() {
    QFETCH(QString, screen);
    QFETCH(QRect, geometry);
    QFETCH(QRect, photoBox);
    QScreen* target = nullptr;
    // Matches the screen names written into the config that main creates.
    for (QScreen* each : QGuiApplication::screens())
        if (each->name() == screen)
            target = each;
    QVERIFY(target);
    RaffleWindow form(folder.Path());
    // The target screen is set before full screen is entered, so full screen applies to that
    // screen.
    form.StartOn(target);
    form.EnterFullScreen();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // QTRY_COMPARE keeps polling, because the geometry can change after the window is exposed.
    QTRY_COMPARE(form.geometry(), geometry);
    // Adds the photo box's offset inside the window to the window's desktop position, giving a
    // global rectangle to compare with the expected one.
    const QRect box(form.photoBox->mapTo(&form, QPoint(0, 0)) + form.geometry().topLeft(), form.photoBox->size());
    QVERIFY2(qAbs(box.x() - photoBox.x()) <= 1 && qAbs(box.y() - photoBox.y()) <= 1 &&
                 qAbs(box.width() - photoBox.width()) <= 1 && qAbs(box.height() - photoBox.height()) <= 1,
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
    form.LeaveFullScreen();
    QTRY_COMPARE(form.size(), QSize(688, 453));
    // The window must land back inside the screen it filled.
    QVERIFY(target->geometry().contains(form.geometry()));
}

// Writes the screen layout and sets QT_QPA_PLATFORM before QApplication is built, because the
// platform plugin reads it at that point.
int main(int argc, char** argv) {
    // Two offscreen screens side by side: 1280 x 800, and 1920 x 1080 to its right.
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("screens.json")));
    // Without the config file, the test exits with 1 before running anything.
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    config.write(R"({"screens": [
        {"name": "laptop", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "projector", "x": 1280, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    QApplication app(argc, argv);
    ScreensTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screens.moc"
