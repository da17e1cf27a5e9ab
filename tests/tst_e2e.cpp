// The real executable under a virtual X display, used as an operator does.

#include "RaffleProcess.h"
#include "TestFolder.h"
#include "platform/FolderListing.h"

#include <QElapsedTimer>
#include <QTest>

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void windowOpensWithTheParticipantsAndClosesCleanly();
    void winnerIsThePhotoOnDisplayAndNeverShowsAgain();
    void closingDuringADrawExitsWithZero();
};

namespace {

// Where things are in the window's client area.
constexpr QPoint kPhotoCentre(240 + 104, 128 + 96);
constexpr int kCandidateRowsLeft = 1 + 2;      // panel bevel, list frame
constexpr int kWinnerRowsLeft = 503 + 1 + 2;
constexpr int kRowsTop = 1 + 18 + 2;           // bevel, header, list frame

const QColor kColours[] = {QColor(230, 20, 20),  QColor(20, 200, 20),  QColor(20, 20, 230),  QColor(230, 230, 20),
                           QColor(20, 220, 220), QColor(220, 20, 220), QColor(240, 140, 0), QColor(120, 60, 20)};
constexpr int kPeople = int(std::size(kColours));

QImage Row(const QImage& window, int left, int row) {
    return window.copy(left, kRowsTop + row * 12, 179, 12);
}

// The participant whose photo shows this colour, or -1.
int PersonOfColour(QRgb shown) {
    for (int i = 0; i < kPeople; ++i) {
        const QRgb c = kColours[i].rgb();
        if (qAbs(qRed(shown) - qRed(c)) <= 12 && qAbs(qGreen(shown) - qGreen(c)) <= 12 &&
            qAbs(qBlue(shown) - qBlue(c)) <= 12)
            return i;
    }
    return -1;
}

}  // namespace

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

void EndToEndTest::winnerIsThePhotoOnDisplayAndNeverShowsAgain() {
    TestFolder folder;
    for (int i = 0; i < kPeople; ++i)
        folder.SolidPhoto("person" + QByteArray::number(i) + ".JPG", QSize(100, 80), kColours[i]);
    // The list shows the photos in the order the folder yields them.
    QList<int> listed;
    FolderListing::ForEachPhoto(folder.Path(), [&](const QByteArray& name) { listed << name.mid(6, name.size() - 10).toInt(); });

    RaffleProcess raffle(folder.Path());
    QVERIFY(raffle.Start());
    QTest::qWait(300);
    const QImage start = raffle.GrabWindow();
    QList<QImage> rows;
    for (int row = 0; row < kPeople; ++row)
        rows << Row(start, kCandidateRowsLeft, row);

    QList<int> winners;
    for (int round = 0; round < 3; ++round) {
        raffle.Key(QStringLiteral("space"));  // Start
        // While flipping, no earlier winner ever shows.
        QSet<int> seen;
        QElapsedTimer flipping;
        flipping.start();
        while (flipping.elapsed() < 1200) {
            const int person = PersonOfColour(raffle.GrabWindow().pixel(kPhotoCentre));
            seen.insert(person);
            QVERIFY2(!winners.contains(person), qPrintable(QStringLiteral("winner %1 shown again").arg(person)));
        }
        QVERIFY(seen.size() >= 2);
        raffle.Key(QStringLiteral("space"));  // Stop
        QTest::qWait(400);

        const QImage after = raffle.GrabWindow();
        const int shown = PersonOfColour(after.pixel(kPhotoCentre));
        QVERIFY(shown >= 0);
        const QImage winnerRow = Row(after, kWinnerRowsLeft, round);
        const qsizetype row = rows.indexOf(winnerRow);
        QVERIFY2(row >= 0, "the winner's row matches no candidate");
        QCOMPARE(listed[row], shown);
        winners << shown;
    }
    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
}

void EndToEndTest::closingDuringADrawExitsWithZero() {
    TestFolder folder;
    for (int i = 0; i < kPeople; ++i)
        folder.SolidPhoto("person" + QByteArray::number(i) + ".JPG", QSize(400, 300), kColours[i]);
    for (const int delay : {0, 30, 250}) {
        RaffleProcess raffle(folder.Path());
        QVERIFY(raffle.Start());
        raffle.Key(QStringLiteral("space"));
        QTest::qWait(delay);
        QElapsedTimer closing;
        closing.start();
        raffle.Close();
        QCOMPARE(raffle.WaitForExit(5000), 0);
        QVERIFY(closing.elapsed() < 2000);
    }
}

QTEST_GUILESS_MAIN(EndToEndTest)
#include "tst_e2e.moc"
