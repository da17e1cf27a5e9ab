// The real executable with a prize plan, under a virtual X display: a
// party's prizes drawn to the end, a winner voided by keyboard and the
// place drawn again, and a crash that the next start goes on from.

#include "RaffleProcess.h"
#include "TestFolder.h"

#include <QFile>
#include <QTest>

namespace {

constexpr int kPeople = 8;
constexpr int kWinnerListLeft = 503 + 1;
constexpr int kCandidateListLeft = 1;
// Places in the window's client area.
const QRect kBand(189, 91, 311, 35);
const QRect kButton(304, 344, 75, 25);
const QRect kPhotoMiddle(240 + 104 - 10, 128 + 96 - 10, 20, 20);

// Three prizes, four places, the lowest first.
const QByteArray kPlan = "奖项,名额,奖品\r\n三等奖,2,蓝牙音箱\r\n二等奖,1\r\n一等奖,1,电脑\r\n";

QByteArray PersonName(int i) {
    return "p" + QByteArray::number(i);
}

// The record read on its own, not by the program's reader: after the
// byte-order mark and the header, one line per win or void,
// "time,draw,name,file,prize,status,check" (the test's names need no quoting).
struct Recorded {
    QStringList winners;  // "name prize", in order, voided or not
    QStringList voided;   // "name prize"
    int lines = 0;
};

Recorded ReadRecord(const QByteArray& folder) {
    QFile file(QString::fromUtf8(folder) + QStringLiteral("winners.csv"));
    Recorded recorded;
    if (!file.open(QIODevice::ReadOnly))
        return recorded;
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    lines.removeFirst();  // the header
    for (const QString& line : lines) {
        const QStringList fields = line.split(u',');
        if (fields.size() != 7)
            continue;  // the end, or a line cut short
        ++recorded.lines;
        const QString won = fields[2] + u' ' + fields[4];
        (fields[5] == QStringLiteral("作废") ? recorded.voided : recorded.winners) << won;
    }
    return recorded;
}

// The darkest grey in an area: a button's caption in the text colour, which
// a disabled button greys out.
int Darkest(const QImage& area) {
    int darkest = 255;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            darkest = std::min(darkest, qGray(area.pixel(x, y)));
    return darkest;
}

// Whether two pictures of the same rows show the same: a greyed row's
// smoothed edges may come out a level apart from one start to the next.
bool Alike(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAbs(qRed(p) - qRed(q)) > 4 || qAbs(qGreen(p) - qGreen(q)) > 4 || qAbs(qBlue(p) - qBlue(q)) > 4)
                return false;
        }
    return true;
}

}  // namespace

class PrizeRoundsTest : public QObject {
    Q_OBJECT

private slots:
    void partyDrawnVoidedRedrawnAndContinued();
    void spaceStartsTheNextDrawAfterTheWinnerIsKept();

private:
    // The party's photos and plan in folder.
    static void MakeParty(const TestFolder& folder);
    // Start, and Stop as soon as the photo box shows a photo; waits until
    // the winner list shows rows with text.
    static bool Draw(RaffleProcess& raffle, int rows);
    // Clicks the winner list's row at x, y of the window, presses Delete,
    // and answers the question with keys; whether a question came. Where a
    // second click falls where the first did soon after, it is a double
    // click, which selects nothing.
    static bool AskToVoid(RaffleProcess& raffle, QPoint at, const QStringList& keys);
    // Whether the Start button comes to look as it did at start (enabled,
    // with the focus), or greyed out.
    bool StartEnabled(RaffleProcess& raffle, bool enabled) const;

    QImage enabledButton;
};

void PrizeRoundsTest::MakeParty(const TestFolder& folder) {
    for (int i = 0; i < kPeople; ++i)
        folder.SolidPhoto(PersonName(i) + ".JPG", QSize(60, 60), QColor::fromHsv(i * 40, 220, 220));
    folder.File("prizes.csv", kPlan);
}

bool PrizeRoundsTest::AskToVoid(RaffleProcess& raffle, QPoint at, const QStringList& keys) {
    const QPoint onScreen = raffle.Geometry().topLeft() + at;
    RaffleProcess::Run(QStringLiteral("xdotool"),
                       {"mousemove", QString::number(onScreen.x()), QString::number(onScreen.y()), "click", "1"});
    raffle.KeyToFocused(raffle.Window(), QStringLiteral("Delete"));
    const QString question = raffle.WaitForWindow(QStringLiteral("^墨枢照片自动抽奖$"), raffle.Window());
    if (question.isEmpty())
        return false;
    for (const QString& key : keys)
        raffle.KeyToFocused(question, key);
    return RaffleProcess::Until([] {
        return RaffleProcess::Run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^墨枢照片自动抽奖$"})
                   .split(u'\n', Qt::SkipEmptyParts)
                   .size() == 1;
    });
}

bool PrizeRoundsTest::Draw(RaffleProcess& raffle, int rows) {
    // To the window as the focused one: a question closed before leaves no
    // window focused where no window manager gives the focus back.
    raffle.KeyToFocused(raffle.Window(), QStringLiteral("space"));
    raffle.PressSeeing(kPhotoMiddle.translated(raffle.Geometry().topLeft()));
    return RaffleProcess::Until(
        [&] { return RaffleProcess::RowsWithText(raffle.GrabWindow(), kWinnerListLeft) == rows; });
}

bool PrizeRoundsTest::StartEnabled(RaffleProcess& raffle, bool enabled) const {
    return RaffleProcess::Until([&] {
        const QImage button = raffle.GrabWindow().copy(kButton);
        return enabled ? button == enabledButton : Darkest(button) >= Darkest(enabledButton) + 40;
    });
}

void PrizeRoundsTest::partyDrawnVoidedRedrawnAndContinued() {
    TestFolder folder;
    MakeParty(folder);
    RaffleProcess raffle(folder.Path());
    QVERIFY(raffle.Start());
    enabledButton = raffle.GrabWindow().copy(kButton);
    const QImage firstBand = raffle.GrabWindow().copy(kBand);

    // Four draws: a heading over each prize's first winner.
    const int rowsAfter[] = {2, 3, 5, 7};
    for (const int rows : rowsAfter)
        QVERIFY2(Draw(raffle, rows), qPrintable(QStringLiteral("no winner listed as row %1").arg(rows)));
    QVERIFY(StartEnabled(raffle, false));
    QVERIFY(raffle.GrabWindow().copy(kBand) != firstBand);
    Recorded recorded = ReadRecord(folder.Path());
    QCOMPARE(recorded.winners.size(), 4);
    QCOMPARE(recorded.winners[0].section(u' ', 1), QStringLiteral("三等奖"));
    QCOMPARE(recorded.winners[1].section(u' ', 1), QStringLiteral("三等奖"));
    QCOMPARE(recorded.winners[2].section(u' ', 1), QStringLiteral("二等奖"));
    QCOMPARE(recorded.winners[3].section(u' ', 1), QStringLiteral("一等奖"));
    const QImage allDrawnBand = raffle.GrabWindow().copy(kBand);
    // Space now starts nothing.
    raffle.Key(QStringLiteral("space"));
    QCOMPARE(ReadRecord(folder.Path()).lines, 4);

    // The first winner, under the first heading, selected with a click;
    // Enter keeps the winner: 取消 is the default.
    const QPoint firstWinner(kWinnerListLeft + 30, 1 + 18 + 2 + 12 + 6);
    QVERIFY(AskToVoid(raffle, firstWinner, {QStringLiteral("Return")}));
    QCOMPARE(ReadRecord(folder.Path()).lines, 4);
    QVERIFY(StartEnabled(raffle, false));
    // Then 作废, Tab to it, Space: the winner selected again, since the
    // question left none selected.
    QVERIFY(AskToVoid(raffle, firstWinner + QPoint(40, 0), {QStringLiteral("Tab"), QStringLiteral("space")}));
    QVERIFY(RaffleProcess::Until([&] { return ReadRecord(folder.Path()).voided.size() == 1; }));
    recorded = ReadRecord(folder.Path());
    QCOMPARE(recorded.voided, QStringList{recorded.winners[0]});
    QVERIFY(StartEnabled(raffle, true));
    QVERIFY(raffle.GrabWindow().copy(kBand) != allDrawnBand);

    // The redraw is for the voided winner's prize, and under its heading;
    // the voided winner's row is greyed, too light to count as text.
    QVERIFY(Draw(raffle, 7));
    recorded = ReadRecord(folder.Path());
    QCOMPARE(recorded.winners.size(), 5);
    QCOMPARE(recorded.winners[4].section(u' ', 1), QStringLiteral("三等奖"));
    QVERIFY(!recorded.winners.mid(0, 4).contains(recorded.winners[4]));
    QVERIFY(StartEnabled(raffle, false));
    QCOMPARE(raffle.GrabWindow().copy(kBand), allDrawnBand);
    // The winner list as it stays: on a busy machine the last winner's
    // row may still be drawing itself when it first counts as text.
    const QRect winnerRows(kWinnerListLeft, 1 + 18, 183, 12 * 9);
    QImage before = raffle.GrabWindow();
    QVERIFY(RaffleProcess::Until([&] {
        QTest::qWait(100);
        const QImage now = raffle.GrabWindow();
        const bool steady = now.copy(winnerRows) == before.copy(winnerRows);
        before = now;
        return steady;
    }));

    // Killed, then gone on with: the same lists and band, as the record says.
    raffle.Kill();
    raffle.WaitForExit();
    RaffleProcess again(folder.Path());
    QVERIFY(again.Start({QStringLiteral("--continue")}));
    // Read once the winner list shows what it showed before the kill, or
    // at the deadline: the list may draw its rows before their greying.
    QImage after;
    RaffleProcess::Until([&] {
        after = again.GrabWindow();
        return Alike(after.copy(winnerRows), before.copy(winnerRows));
    });
    QCOMPARE(RaffleProcess::RowsWithText(after, kWinnerListLeft), 7);
    recorded = ReadRecord(folder.Path());
    QCOMPARE(recorded.winners.size(), 5);
    QCOMPARE(recorded.voided.size(), 1);
    // Five winners, one voided, under three headings; everyone else a
    // candidate.
    QCOMPARE(RaffleProcess::RowsWithText(after, kCandidateListLeft), kPeople - 5);
    QVERIFY(Alike(after.copy(winnerRows), before.copy(winnerRows)));
    QCOMPARE(after.copy(kBand), allDrawnBand);
    QVERIFY(StartEnabled(again, false));
    again.Close();
    QCOMPARE(again.WaitForExit(), 0);
}

// The void question answered with 取消: the next Space is Start's, as it
// was before the question, and not the winner list's.
void PrizeRoundsTest::spaceStartsTheNextDrawAfterTheWinnerIsKept() {
    TestFolder folder;
    MakeParty(folder);
    RaffleProcess raffle(folder.Path());
    QVERIFY(raffle.Start());
    QVERIFY(Draw(raffle, 2));
    QVERIFY(AskToVoid(raffle, QPoint(kWinnerListLeft + 30, 1 + 18 + 2 + 12 + 6), {QStringLiteral("Return")}));
    // Space, then Return as soon as a photo shows: a second winner.
    QVERIFY(Draw(raffle, 3));
    const Recorded recorded = ReadRecord(folder.Path());
    QCOMPARE(recorded.winners.size(), 2);
    QVERIFY(recorded.voided.isEmpty());
    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
}

QTEST_GUILESS_MAIN(PrizeRoundsTest)
#include "tst_prizerounds.moc"
