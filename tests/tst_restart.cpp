// The real executable restarted on a folder whose record holds winners:
// the question at start, starting anew, and a crash loop.

#include "RaffleProcess.h"
#include "TestFolder.h"
#include "draw/RecordReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTest>

namespace {

constexpr int kPeople = 30;
constexpr int kCandidateRowsLeft = RaffleProcess::kCandidateRowsLeft;
constexpr int kWinnerRowsLeft = RaffleProcess::kWinnerRowsLeft;
constexpr int kEmptyRow = 34;  // below every entry of either list

const QByteArray kRecordStart = "\xEF\xBB\xBF\xE6\x97\xB6\xE9\x97\xB4,\xE8\xBD\xAE\xE6\xAC\xA1,"
                                "\xE5\xA7\x93\xE5\x90\x8D,\xE6\x96\x87\xE4\xBB\xB6\xE5\x90\x8D\r\n";

QImage Row(const QImage& window, int left, int row) {
    return RaffleProcess::ListRow(window, left, row);
}

QByteArray PersonName(int i) {
    return "p" + QByteArray::number(i).rightJustified(2, '0');
}

void WritePeople(const TestFolder& folder) {
    for (int i = 0; i < kPeople; ++i)
        folder.SolidPhoto(PersonName(i) + ".JPG", QSize(60, 60), QColor::fromHsv(i * 12, 220, 220));
}

QByteArray RecordOf(const QList<int>& people) {
    QByteArray record = kRecordStart;
    for (int draw = 1; draw <= people.size(); ++draw) {
        const QByteArray name = PersonName(people[draw - 1]);
        record += "2026-12-13T20:15:0" + QByteArray::number(draw % 10) + "+08:00," + QByteArray::number(draw) + "," +
                  name + "," + name + ".JPG\r\n";
    }
    return record;
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class RestartTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void enterInTheQuestionContinues();
    void secondButtonStartsAnew();
    void closingTheQuestionChangesNothing();
    void startAnewOnTheCommandLine();
    void crashLoop();
    void spreadsheetSaveKeepsEveryWinner_data();
    void spreadsheetSaveKeepsEveryWinner();

private:
    // The names a list shows, top down, read off the window by the rows'
    // pictures; "?" for a row that shows no participant.
    QStringList ListOf(const QImage& window, int left) const;
    static QStringList RecordedNames(const TestFolder& folder);
    // The window's lists once the raffle has shown them.
    bool Lists(RaffleProcess& raffle, QStringList* candidates, QStringList* winners) const;
    // Starts the raffle on a folder whose record holds winners, answers the
    // question at start with keys, and reads the lists of the window that
    // follows.
    bool Answer(RaffleProcess& raffle, const QStringList& keys, QStringList* candidates, QStringList* winners) const;

    // Each participant's row, as the candidate list first shows it.
    QHash<QString, QImage> rowOf;
};

void RestartTest::initTestCase() {
    TestFolder folder;
    WritePeople(folder);
    RaffleProcess raffle(folder.Path());
    QVERIFY(raffle.Start());
    QTest::qWait(500);
    const QImage window = raffle.GrabWindow();
    const QByteArrayList order = folder.PhotosInDirectoryOrder();
    for (int row = 0; row < order.size(); ++row)
        rowOf.insert(QString::fromUtf8(order[row]).chopped(4), Row(window, kCandidateRowsLeft, row));
    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
    QCOMPARE(rowOf.size(), kPeople);
}

QStringList RestartTest::ListOf(const QImage& window, int left) const {
    const QImage empty = Row(window, left, kEmptyRow);
    QStringList names;
    for (int row = 0; row < kEmptyRow; ++row) {
        const QImage shown = Row(window, left, row);
        if (shown == empty)
            break;
        names << rowOf.key(shown, QStringLiteral("?"));
    }
    return names;
}

QStringList RestartTest::RecordedNames(const TestFolder& folder) {
    QStringList names;
    for (const RecordedWinner& winner : RecordReader::Parse(Contents(folder.Path() + "winners.csv")).winners)
        names << winner.name;
    return names;
}

bool RestartTest::Lists(RaffleProcess& raffle, QStringList* candidates, QStringList* winners) const {
    // Painted once the window is up; the same twice running is settled.
    QImage before;
    for (int look = 0; look < 40; ++look) {
        QTest::qWait(100);
        const QImage now = raffle.GrabWindow();
        if (!before.isNull() && now == before) {
            *candidates = ListOf(now, kCandidateRowsLeft);
            *winners = ListOf(now, kWinnerRowsLeft);
            return true;
        }
        before = now;
    }
    return false;
}

bool RestartTest::Answer(RaffleProcess& raffle, const QStringList& keys, QStringList* candidates,
                         QStringList* winners) const {
    if (!raffle.Launch())
        return false;
    const QString question = raffle.WaitForWindow(QStringLiteral("^墨枢照片自动抽奖$"));
    if (question.isEmpty())
        return false;
    for (const QString& key : keys)
        raffle.KeyToFocused(question, key);
    QTest::qWait(300);
    return raffle.WaitForMainWindow() && Lists(raffle, candidates, winners);
}

void RestartTest::enterInTheQuestionContinues() {
    TestFolder folder;
    WritePeople(folder);
    folder.File("winners.csv", RecordOf({3, 7}));
    RaffleProcess raffle(folder.Path());
    QStringList candidates, winners;
    QVERIFY(Answer(raffle, {QStringLiteral("Return")}, &candidates, &winners));
    QCOMPARE(winners, QStringList({"p03", "p07"}));
    QCOMPARE(candidates.size(), kPeople - 2);
    QVERIFY(!candidates.contains("p03") && !candidates.contains("p07") && !candidates.contains("?"));
    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
    QCOMPARE(Contents(folder.Path() + "winners.csv"), RecordOf({3, 7}));
}

void RestartTest::secondButtonStartsAnew() {
    TestFolder folder;
    WritePeople(folder);
    folder.File("winners.csv", RecordOf({3, 7}));
    RaffleProcess raffle(folder.Path());
    QStringList candidates, winners;
    QVERIFY(Answer(raffle, {QStringLiteral("Tab"), QStringLiteral("space")}, &candidates, &winners));
    QCOMPARE(winners, QStringList());
    QCOMPARE(candidates.size(), kPeople);
    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
    QVERIFY(!QFile::exists(QString::fromUtf8(folder.Path()) + "winners.csv"));
    QCOMPARE(Contents(folder.Path() + "winners-2026-12-13_20-15-01.csv"), RecordOf({3, 7}));
}

void RestartTest::closingTheQuestionChangesNothing() {
    TestFolder folder;
    WritePeople(folder);
    folder.File("winners.csv", RecordOf({5}));
    RaffleProcess raffle(folder.Path());
    QVERIFY(raffle.Launch());
    const QStringList before = QDir(QString::fromUtf8(folder.Path())).entryList(QDir::Files);
    const QString question = raffle.WaitForWindow(QStringLiteral("^墨枢照片自动抽奖$"));
    QVERIFY(!question.isEmpty());
    RaffleProcess::Run(QStringLiteral(RAFFLE_X11), {"close", question});
    QCOMPARE(raffle.WaitForExit(), 0);
    QCOMPARE(Contents(folder.Path() + "winners.csv"), RecordOf({5}));
    QCOMPARE(QDir(QString::fromUtf8(folder.Path())).entryList(QDir::Files), before);
}

void RestartTest::startAnewOnTheCommandLine() {
    TestFolder folder;
    WritePeople(folder);
    folder.File("winners.csv", RecordOf({1, 2}));
    // Set aside before: the new record's name is taken, so it gets a suffix.
    folder.File("winners-2026-12-13_20-15-01.csv", "an older evening");
    RaffleProcess raffle(folder.Path());
    QVERIFY(raffle.Start({QStringLiteral("--new-raffle")}));
    QStringList candidates, winners;
    QVERIFY(Lists(raffle, &candidates, &winners));
    QCOMPARE(winners, QStringList());
    QCOMPARE(candidates.size(), kPeople);
    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
    QCOMPARE(Contents(folder.Path() + "winners-2026-12-13_20-15-01-2.csv"), RecordOf({1, 2}));
    QCOMPARE(Contents(folder.Path() + "winners-2026-12-13_20-15-01.csv"), QByteArray("an older evening"));
}

void RestartTest::crashLoop() {
    // Start, a few draws, SIGKILL at any moment: in start-up, mid-draw, just
    // after a Stop. After every restart the lists agree with the record.
    // When everyone has won, the next start begins a new party.
    constexpr int kRounds = 100;
    TestFolder folder;
    WritePeople(folder);
    QStringList all;
    for (int i = 0; i < kPeople; ++i)
        all << QString::fromUtf8(PersonName(i));
    QRandomGenerator random(20261213);
    int kills = 0, checked = 0, parties = 1;
    qsizetype kept = 0;
    bool partyOver = false;
    for (int round = 0; round < kRounds; ++round) {
        RaffleProcess raffle(folder.Path());
        const QString answer = partyOver ? QStringLiteral("--new-raffle") : QStringLiteral("--continue");
        if (round % 5 == 4 && !partyOver) {
            // Killed while starting up.
            QVERIFY(raffle.Launch({answer}));
            QTest::qWait(int(random.bounded(400)));
            raffle.Kill();
            raffle.WaitForExit();
            ++kills;
            continue;
        }
        if (partyOver) {
            kept += RecordedNames(folder).size();
            ++parties;
            partyOver = false;
        }
        QVERIFY(raffle.Start({answer}));
        QStringList candidates, winners;
        QVERIFY2(Lists(raffle, &candidates, &winners), "the lists never settled");
        const QStringList recorded = RecordedNames(folder);
        QCOMPARE(winners, recorded);
        QCOMPARE(QSet<QString>(recorded.begin(), recorded.end()).size(), recorded.size());
        QStringList everyone = candidates + winners;
        everyone.sort();
        QCOMPARE(everyone, all);
        ++checked;
        // One to five presses, Start first: the kill comes mid-draw after
        // a Start, or just after a Stop.
        const int presses = 1 + int(random.bounded(5));
        for (int press = 0; press < presses; ++press) {
            raffle.Key(QStringLiteral("space"));
            QTest::qWait(press % 2 == 0 ? 100 + int(random.bounded(300)) : int(random.bounded(60)));
        }
        raffle.Kill();
        raffle.WaitForExit();
        ++kills;
        partyOver = candidates.size() <= 1;
    }
    kept += RecordedNames(folder).size();
    qInfo("crash loop: %d rounds, %d kills, %d restarts checked, %d parties, %lld winners kept, 0 twice", kRounds,
          kills, checked, parties, qlonglong(kept));
    QVERIFY(kept >= 10);
}

void RestartTest::spreadsheetSaveKeepsEveryWinner_data() {
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QByteArray>("encoding");  // the appended lines'
    // 张伟, 吴芳, 卢霞 and "Smith, Jo" in draws 1 to 4, saved by LibreOffice Calc.
    QTest::newRow("saved as GBK") << "saved-as-gbk" << QByteArray("GB18030");
    QTest::newRow("read as Latin-1, saved as UTF-8") << "read-as-latin1-saved-as-utf8" << QByteArray("UTF-8");
}

void RestartTest::spreadsheetSaveKeepsEveryWinner() {
    // Continued twice with two draws each: no one wins twice, no recorded
    // winner is a candidate, and the draws are numbered on.
    QFETCH(QString, saved);
    QFETCH(QByteArray, encoding);
    const QStringList people = {"张伟", "吴芳", "卢霞", "Smith, Jo", "李娜", "刘洋", "陈静", "杨帆", "赵磊", "周杰"};
    const QStringList recorded = people.mid(0, 4);
    TestFolder folder;
    for (int i = 0; i < people.size(); ++i)
        folder.SolidPhoto((people[i] + ".JPG").toUtf8(), QSize(60, 60), QColor::fromHsv(i * 36, 220, 220));

    // Each person's row as the candidate list shows it with no record yet,
    // less its top and bottom lines, where Chinese glyphs of the rows
    // around it reach in.
    const auto band = [](const QImage& window, int left, int row) {
        return Row(window, left, row).copy(0, 2, 179, 8);
    };
    QHash<QString, QImage> rowOfPerson;
    {
        RaffleProcess raffle(folder.Path());
        QVERIFY(raffle.Start());
        QTest::qWait(500);
        const QImage window = raffle.GrabWindow();
        const QByteArrayList order = folder.PhotosInDirectoryOrder();
        for (int row = 0; row < order.size(); ++row)
            rowOfPerson.insert(QString::fromUtf8(order[row]).chopped(4), band(window, kCandidateRowsLeft, row));
        raffle.Close();
        QCOMPARE(raffle.WaitForExit(), 0);
    }
    QCOMPARE(rowOfPerson.size(), people.size());
    const auto listOf = [&rowOfPerson, &band](const QImage& window, int left) {
        const QImage empty = band(window, left, kEmptyRow);
        QStringList names;
        for (int row = 0; row < kEmptyRow && band(window, left, row) != empty; ++row)
            names << rowOfPerson.key(band(window, left, row), QStringLiteral("?"));
        return names;
    };

    QFile fixture(QStringLiteral(RECORDS_DIR) + saved + QStringLiteral(".csv"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray savedBytes = fixture.readAll();
    folder.File("winners.csv", savedBytes);
    QStringList winners = recorded;
    for (int start = 1; start <= 2; ++start) {
        RaffleProcess raffle(folder.Path());
        QVERIFY(raffle.Start({QStringLiteral("--continue")}));
        QStringList candidates;
        QStringList shown;
        QVERIFY(Lists(raffle, &candidates, &shown));  // settled; read again with this folder's rows
        const QImage window = raffle.GrabWindow();
        candidates = listOf(window, kCandidateRowsLeft);
        shown = listOf(window, kWinnerRowsLeft);
        qInfo("%s, start %d: %lld candidates, %lld winners", qPrintable(saved), start, qlonglong(candidates.size()),
              qlonglong(shown.size()));
        QCOMPARE(shown, winners);
        QStringList everyone = candidates + shown;
        everyone.sort();
        QStringList all = people;
        all.sort();
        QCOMPARE(everyone, all);  // so no winner is a candidate as well
        // The middle of the photo box: Stop as the next photo comes up.
        const QRect boxMiddle(raffle.Geometry().topLeft() + QPoint(240 + 104 - 10, 128 + 96 - 10), QSize(20, 20));
        for (int draw = 0; draw < 2; ++draw) {
            raffle.Key(QStringLiteral("space"));
            raffle.PressSeeing(boxMiddle);
            QTRY_COMPARE_WITH_TIMEOUT(listOf(raffle.GrabWindow(), kWinnerRowsLeft).size(), winners.size() + 1, 10000);
            winners = listOf(raffle.GrabWindow(), kWinnerRowsLeft);
        }
        raffle.Close();
        QCOMPARE(raffle.WaitForExit(), 0);
    }
    QCOMPARE(QSet<QString>(winners.begin(), winners.end()).size(), winners.size());
    QVERIFY(!winners.contains(QStringLiteral("?")));

    // The record as saved, then a line for each new winner in the file's own
    // encoding and line end, draws 5 to 8.
    const QByteArray record = Contents(folder.Path() + "winners.csv");
    QVERIFY(record.startsWith(savedBytes));
    QStringDecoder decoder(encoding.constData());
    QVERIFY(decoder.isValid());
    const QString appended = decoder(record.mid(savedBytes.size()));
    QVERIFY(!decoder.hasError());
    QStringList lines = appended.split(u'\n');
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines.size(), 4);
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(u',');
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields[1], QString::number(5 + i));
        QCOMPARE(fields[2], winners[4 + i]);
        QCOMPARE(fields[3], winners[4 + i] + QStringLiteral(".JPG"));
    }
}

QTEST_GUILESS_MAIN(RestartTest)
#include "tst_restart.moc"
