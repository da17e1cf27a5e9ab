// The real executable under a virtual X display, used as an operator does.

#include "RaffleProcess.h"
#include "TestFolder.h"

#include <QTest>

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void windowOpensWithTheParticipantsAndClosesCleanly();
};

// Rows of the candidate list that show any text: dark pixels in the row.
static int RowsWithText(const QImage& window, int listLeft) {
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

void EndToEndTest::windowOpensWithTheParticipantsAndClosesCleanly() {
    TestFolder folder;
    for (const char* name : {"甲.JPG", "乙.jpg", "丙.JPG", "Dora.JPG", "Emil.JPG"})
        folder.SolidPhoto(name, QSize(50, 50), Qt::red);
    folder.File("notes.txt", "not a photo");

    RaffleProcess raffle(folder.Path());
    QVERIFY(raffle.Start());
    QCOMPARE(raffle.Title(), QStringLiteral("墨枢照片自动抽奖"));
    // Centred on the 1280 x 800 virtual screen; no window manager, no frame.
    QCOMPARE(raffle.Geometry(), QRect(296, 173, 688, 453));

    const QImage window = raffle.GrabWindow();
    QCOMPARE(RowsWithText(window, 1), 5);
    QCOMPARE(RowsWithText(window, 503 + 1), 0);

    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
}

QTEST_GUILESS_MAIN(EndToEndTest)
#include "tst_e2e.moc"
