// The real executable restarted on a folder whose record holds winners:
// the question at start, starting anew, and a crash loop.

#include "RaffleProcess.h"
#include "TestFolder.h"
#include "draw/WinnerRecord.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTest>

#include <functional>

namespace {

constexpr int kPeople = 30;
constexpr int kCandidateRowsLeft = RaffleProcess::kCandidateRowsLeft;
constexpr int kWinnerRowsLeft = RaffleProcess::kWinnerRowsLeft;
// The lists' left edges, inside their panels' bevels.
constexpr int kCandidateListLeft = 1;
constexpr int kWinnerListLeft = 503 + 1;
constexpr int kEmptyRow = 34;  // below every entry of either list

const QByteArray kRecordStart = "\xEF\xBB\xBF" + QByteArray(WinnerRecord::kHeader) + "\r\n";

QImage Row(const QImage& window, int left, int row) {
    return RaffleProcess::ListRow(window, left, row);
}

// A row less its top and bottom lines, where Chinese glyphs of the rows
// around it (a heading's, a Chinese name's) reach in.
QImage RowBand(const QImage& window, int left, int row) {
    return Row(window, left, row).copy(0, 2, 179, 8);
}

// The names a list whose rows' left edge is at left shows, top down, told
// by each row's picture; "?" for a row that shows no one.
QStringList NamesByRows(const QImage& window, int left, const std::function<QImage(const QImage&, int, int)>& picture,
                        const QHash<QString, QImage>& rows) {
    const QImage empty = picture(window, left, kEmptyRow);
    QStringList names;
    for (int row = 0; row < kEmptyRow && picture(window, left, row) != empty; ++row)
        names << rows.key(picture(window, left, row), QStringLiteral("?"));
    return names;
}

// Started, and killed at a random moment while starting up.
bool KilledWhileStarting(RaffleProcess& raffle, const QString& answer, QRandomGenerator& random) {
    if (!raffle.Launch({answer}))
        return false;
    QTest::qWait(int(random.bounded(400)));
    raffle.Kill();
    raffle.WaitForExit();
    return true;
}

// Presses Start and Stop by turns, Start first. The pauses wait for
// nothing: they are where the kill that follows falls, mid-draw after a
// Start (a draw flips 100 to 400 ms) or just after a Stop.
void PressAtRandomMoments(int presses, QRandomGenerator& random, const std::function<void()>& press) {
    for (int i = 0; i < presses; ++i) {
        press();
        QTest::qWait(i % 2 == 0 ? 100 + int(random.bounded(300)) : int(random.bounded(60)));
    }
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

// The records in the folder, by file name, and what each holds.
QMap<QString, QByteArray> Records(const TestFolder& folder) {
    QMap<QString, QByteArray> records;
    const QString path = QString::fromUtf8(folder.Path());
    for (const QString& name : QDir(path).entryList({QStringLiteral("*.csv")}, QDir::Files))
        records.insert(name, Contents(path + name));
    return records;
}

// The folder's files other than the records.
QStringList OtherFiles(const TestFolder& folder) {
    QStringList files = QDir(QString::fromUtf8(folder.Path())).entryList(QDir::Files);
    files.removeIf([](const QString& name) { return name.endsWith(QStringLiteral(".csv")); });
    return files;
}

// The crash loop's plan: nine places, for thirty people.
const QByteArray kPlan = "三等奖,4\r\n二等奖,3\r\n一等奖,2\r\n";
const QHash<QString, int> kPlaces = {{QStringLiteral("三等奖"), 4}, {QStringLiteral("二等奖"), 3}, {QStringLiteral("一等奖"), 2}};
constexpr int kAllPlaces = 9;

// A record as the program writes it, read here on its own rather than by
// the program's reader: after the byte-order mark and the header, one line
// "time,draw,name,file,prize,status" per win or void (the prize empty
// without a plan), each ending in CR LF. A line cut short by a kill (no
// end, or not those fields) is passed over, as the program passes it
// over, and counted in cut.
struct PrizeRecord {
    QStringList winners;  // every win, voided or not, in order
    QStringList prizes;   // each win's prize
    QSet<QString> voided;
};

PrizeRecord PrizesIn(const QByteArray& record, int* cut) {
    PrizeRecord read;
    if (record.isEmpty())
        return read;
    if (!record.startsWith(kRecordStart)) {
        read.winners << QStringLiteral("(no header)");
        read.prizes << QString();
        return read;
    }
    QByteArrayList lines = record.mid(kRecordStart.size()).split('\n');
    if (!lines.takeLast().isEmpty())
        ++*cut;
    for (const QByteArray& line : lines) {
        const QStringList fields = QString::fromUtf8(line.chopped(line.endsWith('\r') ? 1 : 0)).split(u',');
        if (!line.endsWith('\r') || fields.size() != 6 || fields[3] != fields[2] + QStringLiteral(".JPG")) {
            ++*cut;
            continue;
        }
        if (fields[5] == QStringLiteral("作废")) {
            read.voided.insert(fields[2]);
        } else {
            read.winners << fields[2];
            read.prizes << fields[4];
        }
    }
    return read;
}

// The winner list a record gives, as ListOf reads it: winners without a
// prize first, in order, then each prize's winners under a heading, the
// prizes in the order first won; a heading, and a voided winner's row,
// greyed, show no participant ("?").
QStringList WinnerListOf(const PrizeRecord& record) {
    QStringList order{QString()};
    for (const QString& prize : record.prizes)
        if (!order.contains(prize))
            order << prize;
    QStringList rows;
    for (const QString& prize : order) {
        if (!prize.isEmpty())
            rows << QStringLiteral("?");
        for (qsizetype i = 0; i < record.winners.size(); ++i)
            if (record.prizes[i] == prize)
                rows << (record.voided.contains(record.winners[i]) ? QStringLiteral("?") : record.winners[i]);
    }
    return rows;
}

}  // namespace

class RestartTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void crashLoop_data();
    void crashLoop();
    void spreadsheetSaveKeepsEveryWinner_data();
    void spreadsheetSaveKeepsEveryWinner();

private:
    // The names a list shows, top down, read off the window by the rows'
    // pictures; "?" for a row that shows no participant.
    QStringList ListOf(const QImage& window, int left) const;
    // The window's lists once the raffle has shown them: all the people
    // of the folder listed.
    bool Lists(RaffleProcess& raffle, int people, QStringList* candidates, QStringList* winners) const;

    // A row's picture in a list whose left edge is at left.
    using RowPicture = std::function<QImage(const QImage& window, int left, int row)>;
    // Each participant's row in folder, people of them, as the candidate
    // list first shows it.
    static bool RowsOf(const TestFolder& folder, int people, RowPicture picture, QHash<QString, QImage>* rows);

    // Each participant's row, as the candidate list first shows it.
    QHash<QString, QImage> rowOf;
};

void RestartTest::initTestCase() {
    TestFolder folder;
    WritePeople(folder);
    QVERIFY(RowsOf(folder, kPeople, Row, &rowOf));
}

bool RestartTest::RowsOf(const TestFolder& folder, int people, RowPicture picture, QHash<QString, QImage>* rows) {
    RaffleProcess raffle(folder.Path());
    if (!raffle.Start())
        return false;
    QImage window;
    if (!RaffleProcess::Until([&] {
            return RaffleProcess::RowsWithText(window = raffle.GrabWindow(), kCandidateListLeft) == people;
        }))
        return false;
    const QByteArrayList order = folder.PhotosInDirectoryOrder();
    for (int row = 0; row < order.size(); ++row)
        rows->insert(QString::fromUtf8(order[row]).chopped(4), picture(window, kCandidateRowsLeft, row));
    raffle.Close();
    return raffle.WaitForExit() == 0 && rows->size() == people;
}

QStringList RestartTest::ListOf(const QImage& window, int left) const {
    return NamesByRows(window, left, Row, rowOf);
}

bool RestartTest::Lists(RaffleProcess& raffle, int people, QStringList* candidates, QStringList* winners) const {
    // Painted once everyone shows in one list or the other.
    QImage now;
    if (!RaffleProcess::Until([&] {
            now = raffle.GrabWindow();
            return RaffleProcess::RowsWithText(now, kCandidateListLeft) +
                       RaffleProcess::RowsWithText(now, kWinnerListLeft) ==
                   people;
        }))
        return false;
    *candidates = ListOf(now, kCandidateRowsLeft);
    *winners = ListOf(now, kWinnerRowsLeft);
    return true;
}

void RestartTest::answers_data() {
    QTest::addColumn<QList<int>>("recorded");        // the record's winners at start
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("keys");            // typed into the question; "close" closes it
    QTest::addColumn<QStringList>("expectWinners");   // listed in the window; none when it never opens
    QTest::addColumn<QByteArrayList>("expectRecords");  // afterwards: name, content, name, content, ...

    const QByteArray set = "winners-2026-12-13_20-15-01.csv";
    QTest::newRow("Enter in the question goes on")
        << QList<int>{3, 7} << QStringList() << QStringList{"Return"} << QStringList{"p03", "p07"}
        << QByteArrayList{"winners.csv", RecordOf({3, 7})};
    // Set aside after its first winner's time.
    QTest::newRow("the second button starts anew")
        << QList<int>{3, 7} << QStringList() << QStringList{"Tab", "space"} << QStringList()
        << QByteArrayList{set, RecordOf({3, 7})};
    QTest::newRow("closing the question changes nothing")
        << QList<int>{5} << QStringList() << QStringList{"close"} << QStringList()
        << QByteArrayList{"winners.csv", RecordOf({5})};
    // The name of an older evening's record is taken: a suffix.
    QTest::newRow("--new-raffle starts anew without asking")
        << QList<int>{1, 2} << QStringList{"--new-raffle"} << QStringList() << QStringList()
        << QByteArrayList{set, "an older evening", "winners-2026-12-13_20-15-01-2.csv", RecordOf({1, 2})};
}

void RestartTest::answers() {
    QFETCH(QList<int>, recorded);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, expectWinners);
    QFETCH(QByteArrayList, expectRecords);
    TestFolder folder;
    WritePeople(folder);
    folder.File("winners.csv", RecordOf(recorded));
    if (arguments.contains(QStringLiteral("--new-raffle")))
        folder.File("winners-2026-12-13_20-15-01.csv", "an older evening");
    RaffleProcess raffle(folder.Path());
    QVERIFY(raffle.Launch(arguments));
    const QStringList othersBefore = OtherFiles(folder);
    QString question;
    if (!keys.isEmpty()) {
        question = raffle.WaitForWindow(QStringLiteral("^墨枢照片自动抽奖$"));
        QVERIFY(!question.isEmpty());
    }
    if (keys == QStringList{"close"}) {
        RaffleProcess::Run(QStringLiteral(RAFFLE_X11), {"close", question});
    } else {
        for (const QString& key : keys)
            raffle.KeyToFocused(question, key);
        // The question and the window carry the same title.
        QVERIFY(raffle.WaitForMainWindow(question));
        QStringList candidates, winners;
        QVERIFY2(Lists(raffle, kPeople, &candidates, &winners), "the lists never showed everyone");
        QCOMPARE(winners, expectWinners);
        QStringList expectCandidates;
        for (int i = 0; i < kPeople; ++i)
            if (!expectWinners.contains(QString::fromUtf8(PersonName(i))))
                expectCandidates << QString::fromUtf8(PersonName(i));
        candidates.sort();
        QCOMPARE(candidates, expectCandidates);
        raffle.Close();
    }
    QCOMPARE(raffle.WaitForExit(), 0);

    QMap<QString, QByteArray> records;
    for (qsizetype i = 0; i + 1 < expectRecords.size(); i += 2)
        records.insert(QString::fromUtf8(expectRecords[i]), expectRecords[i + 1]);
    QCOMPARE(Records(folder), records);
    QCOMPARE(OtherFiles(folder), othersBefore);
}

void RestartTest::crashLoop_data() {
    // A hundred and fifty rounds in three loops of fifty, each on a folder
    // of its own, so that CTest runs them side by side; each loop lasts
    // more than one party.
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("prizes");  // a plan in the folder, and voids among the presses
    QTest::newRow("first fifty") << quint32(20261213) << false;
    QTest::newRow("second fifty") << quint32(20261214) << false;
    QTest::newRow("prizes and voids") << quint32(20261215) << true;
}

void RestartTest::crashLoop() {
    // Start, now and then a winner voided, a few draws, SIGKILL at any
    // moment: in start-up, mid-draw, just after a Stop, as soon as a void
    // is answered. After every restart no one has won twice, no prize has
    // more winners than places, and the lists are the record's. When every
    // place is taken, or no one is left, the next start begins a new party.
    QFETCH(quint32, seed);
    QFETCH(bool, prizes);
    constexpr int kRounds = 50;
    TestFolder folder;
    WritePeople(folder);
    if (prizes)
        folder.File("prizes.csv", kPlan);
    QStringList all;
    for (int i = 0; i < kPeople; ++i)
        all << QString::fromUtf8(PersonName(i));
    // Under a heading's Chinese glyphs, rows are told apart by their bands.
    QHash<QString, QImage> rowBandOf;
    QVERIFY(RowsOf(folder, kPeople, RowBand, &rowBandOf));
    QRandomGenerator random(seed);
    int kills = 0, checked = 0, parties = 1, cut = 0, voids = 0, voidsKept = 0;
    qsizetype kept = 0;
    const auto partyEnds = [&](const PrizeRecord& record) {
        kept += record.winners.size() - record.voided.size();
        voidsKept += int(record.voided.size());
    };
    for (int round = 0; round < kRounds; ++round) {
        const PrizeRecord before = PrizesIn(Contents(folder.Path() + "winners.csv"), &cut);
        const int won = int(before.winners.size() - before.voided.size());
        const bool partyOver = (prizes && won == kAllPlaces) || kPeople - before.winners.size() <= 1;
        RaffleProcess raffle(folder.Path());
        const QString answer = partyOver ? QStringLiteral("--new-raffle") : QStringLiteral("--continue");
        if (round % 5 == 4 && !partyOver) {
            QVERIFY(KilledWhileStarting(raffle, answer, random));
            ++kills;
            continue;
        }
        if (partyOver) {
            partyEnds(before);
            ++parties;
        }
        QVERIFY2(raffle.Start({answer}), qPrintable(QStringLiteral("round %1: no window").arg(round)));
        const PrizeRecord recorded = PrizesIn(Contents(folder.Path() + "winners.csv"), &cut);
        // Greyed rows show no text: the voided winners' rows.
        QSet<QString> headings(recorded.prizes.begin(), recorded.prizes.end());
        headings.remove(QString());
        const int textRows = kPeople - int(recorded.voided.size()) + int(headings.size());
        QImage now;
        QVERIFY2(RaffleProcess::Until([&] {
                     now = raffle.GrabWindow();
                     return RaffleProcess::RowsWithText(now, kCandidateListLeft) +
                                RaffleProcess::RowsWithText(now, kWinnerListLeft) ==
                            textRows;
                 }),
                 qPrintable(QStringLiteral("round %1: the lists never showed the record").arg(round)));
        const QStringList winners = NamesByRows(now, kWinnerRowsLeft, RowBand, rowBandOf);
        QCOMPARE(winners, WinnerListOf(recorded));
        QHash<QString, int> times, perPrize;
        for (qsizetype i = 0; i < recorded.winners.size(); ++i) {
            QVERIFY2(++times[recorded.winners[i]] == 1, qPrintable(recorded.winners[i] + QStringLiteral(" won twice")));
            if (prizes && !recorded.voided.contains(recorded.winners[i]))
                QVERIFY2(++perPrize[recorded.prizes[i]] <= kPlaces.value(recorded.prizes[i]),
                         qPrintable(recorded.prizes[i] + QStringLiteral(" has too many winners")));
        }
        const QStringList candidates = NamesByRows(now, kCandidateRowsLeft, RowBand, rowBandOf);
        QStringList everyone = candidates + recorded.winners;
        everyone.sort();
        QCOMPARE(everyone, all);
        ++checked;

        // A void of a winner the list shows: clicked, Delete, then 作废.
        QList<int> voidable;
        for (int row = 0; row < winners.size(); ++row)
            if (winners[row] != QStringLiteral("?"))
                voidable << row;
        bool killNow = false;
        if (prizes && !voidable.isEmpty() && random.bounded(3) == 0) {
            const int row = voidable[int(random.bounded(int(voidable.size())))];
            const QPoint at = raffle.Geometry().topLeft() + QPoint(kWinnerRowsLeft + 30, 1 + 18 + 2 + row * 12 + 6);
            RaffleProcess::Run(QStringLiteral("xdotool"),
                               {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
            raffle.KeyToFocused(raffle.Window(), QStringLiteral("Delete"));
            const QString question = raffle.WaitForWindow(QStringLiteral("^墨枢照片自动抽奖$"), raffle.Window());
            QVERIFY2(!question.isEmpty(), qPrintable(QStringLiteral("round %1: no question").arg(round)));
            raffle.KeyToFocused(question, QStringLiteral("Tab"));
            raffle.KeyToFocused(question, QStringLiteral("space"));
            ++voids;
            killNow = random.bounded(2) == 0;
        }
        // One to five presses, Start first: the kill comes mid-draw after
        // a Start, or just after a Stop.
        const int presses = killNow ? 0 : 1 + int(random.bounded(5));
        PressAtRandomMoments(presses, random,
                             [&raffle] { raffle.KeyToFocused(raffle.Window(), QStringLiteral("space")); });
        raffle.Kill();
        raffle.WaitForExit();
        ++kills;
    }
    partyEnds(PrizesIn(Contents(folder.Path() + "winners.csv"), &cut));
    qInfo("crash loop: %d rounds, %d kills, %d restarts checked, %d parties, %lld winners kept, %d voids asked, "
          "%d voids recorded, 0 twice, no prize over its places, %d lines cut short",
          kRounds, kills, checked, parties, qlonglong(kept), voids, voidsKept, cut);
    QVERIFY(kept >= 5);
    QVERIFY(parties >= 2);
    if (prizes)
        QVERIFY(voidsKept >= 3);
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
    // less where the rows around it reach in.
    QHash<QString, QImage> rowOfPerson;
    QVERIFY(RowsOf(folder, int(people.size()), RowBand, &rowOfPerson));
    const auto listOf = [&rowOfPerson](const QImage& window, int left) {
        return NamesByRows(window, left, RowBand, rowOfPerson);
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
        // Once everyone shows; read again with this folder's rows.
        QVERIFY(Lists(raffle, int(people.size()), &candidates, &shown));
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
            QVERIFY(RaffleProcess::Until(
                [&] { return listOf(raffle.GrabWindow(), kWinnerRowsLeft).size() == winners.size() + 1; }));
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
        QCOMPARE(fields.size(), 6);
        QCOMPARE(fields[1], QString::number(5 + i));
        QCOMPARE(fields[2], winners[4 + i]);
        QCOMPARE(fields[3], winners[4 + i] + QStringLiteral(".JPG"));
    }
}

QTEST_GUILESS_MAIN(RestartTest)
#include "tst_restart.moc"
