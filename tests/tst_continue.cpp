// A restart going on with the raffle in the record: record and folder in,
// candidate and winner lists out.

#include "TestFolder.h"
#include "draw/PlanChanges.h"
#include "draw/PrizePlan.h"
#include "draw/RecordReader.h"
#include "draw/WinnerRecord.h"
#include "photo/PhotoView.h"
#include "widgets/FittingLabel.h"
#include "widgets/ListBox.h"
#include "widgets/PushButton.h"
#include "window/RaffleWindow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The folder's photos for every row: one Chinese name, and one with a comma
// and quotes in it.
const QByteArrayList kPhotos = {"Anna.JPG", "Bob.JPG", "\xE5\xBC\xA0\xE4\xB8\x89.JPG", "Smith, \"Jo\".JPG"};

const QByteArray kBom = "\xEF\xBB\xBF";
const QByteArray kHeader = "\xE6\x97\xB6\xE9\x97\xB4,\xE8\xBD\xAE\xE6\xAC\xA1,\xE5\xA7\x93\xE5\x90\x8D,"
                           "\xE6\x96\x87\xE4\xBB\xB6\xE5\x90\x8D\r\n";  // 时间,轮次,姓名,文件名
// Anna in draw 1, 张三 in draw 2, as the program writes them.
const QByteArray kTwoWinners = "2026-12-13T20:15:03+08:00,1,Anna,Anna.JPG\r\n"
                               "2026-12-13T20:16:10+08:00,2,\xE5\xBC\xA0\xE4\xB8\x89,"
                               "\xE5\xBC\xA0\xE4\xB8\x89.JPG\r\n";

QStringList Entries(const ListBox* list) {
    QStringList entries;
    for (int i = 0; i < list->Count(); ++i)
        entries << list->TextAt(i);
    return entries;
}

QByteArray Fixture(const char* name) {
    QFile file(QStringLiteral(RECORDS_DIR) + QLatin1String(name) + QStringLiteral(".csv"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A record of the program's six columns from "draw name prize" lines
// ("3 Anna 作废" voids Anna's win of draw 3; "-" for no prize).
QByteArray RecordOf(const QStringList& lines) {
    QByteArray record = kBom + QByteArray(WinnerRecord::kHeader) + "\r\n";
    for (const QString& line : lines) {
        const QStringList fields = line.split(u' ');
        const bool voids = fields[2] == QStringLiteral("作废");
        const QString prize = voids || fields[2] == QStringLiteral("-") ? QString() : fields[2];
        record += QStringLiteral("2026-12-13T20:15:00+08:00,%1,%2,%2.JPG,%3,%4\r\n")
                      .arg(fields[0], fields[1], prize, voids ? fields[2] : QString())
                      .toUtf8();
    }
    return record;
}

// The winner list's rows, headings in brackets.
QStringList Rows(const ListBox* list) {
    QStringList rows;
    for (int i = 0; i < list->Count(); ++i)
        rows << (list->IsHeading(i) ? u'[' + list->TextAt(i) + u']' : list->TextAt(i));
    return rows;
}

QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

}  // namespace

class ContinueTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void listsComeFromTheRecord_data();
    void listsComeFromTheRecord();
    void drawsGoOnInTheSameRecord();
    void planChangesAreSaid_data();
    void planChangesAreSaid();
    void namesThatReadAlikeAreTwoPeople_data();
    void namesThatReadAlikeAreTwoPeople();

private:
    // A window on folder gone on from its record, as a restart does; the
    // winners whose photos are gone, as "line N: file name", in photosGone.
    static std::unique_ptr<RaffleWindow> Continue(const QByteArray& folder, QStringList* photosGone = nullptr);

    QTemporaryDir state;
};

void ContinueTest::initTestCase() {
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
}

std::unique_ptr<RaffleWindow> ContinueTest::Continue(const QByteArray& folder, QStringList* photosGone) {
    auto form = std::make_unique<RaffleWindow>(folder);
    const RecordReading reading = RecordReader::ReadTogether(WinnerRecord::Existing(folder));
    for (const RecordedWinner& winner : form->ContinueFrom(reading.winners, WinnerRecord::GoesOnIn(folder, reading.winners)))
        if (photosGone)
            *photosGone << QStringLiteral("line %1: %2").arg(winner.line).arg(winner.fileName);
    return form;
}

void ContinueTest::listsComeFromTheRecord_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("inStateFolder");  // the fallback record of a read-only folder
    QTest::addColumn<QByteArrayList>("morePhotos");
    QTest::addColumn<QStringList>("winners");
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<QStringList>("photosGone");
    const QStringList two = {"Anna", "张三"};
    const QStringList others = {"Bob", "Smith, \"Jo\""};
    const QStringList none;

    QTest::newRow("as written") << kBom + kHeader + kTwoWinners << false << QByteArrayList() << two << others << none;
    QTest::newRow("byte-order mark removed")
        << kHeader + kTwoWinners << false << QByteArrayList() << two << others << none;
    // Saved again by a spreadsheet on a Chinese desktop: GBK, no byte-order
    // mark, every field quoted.
    QTest::newRow("GBK from a spreadsheet")
        << QByteArray("\"\xCA\xB1\xBC\xE4\",\"\xC2\xD6\xB4\xCE\",\"\xD0\xD5\xC3\xFB\",\"\xCE\xC4\xBC\xFE\xC3\xFB\"\r\n"
                      "\"2026/12/13 20:15\",\"1\",\"Anna\",\"Anna.JPG\"\r\n"
                      "\"2026/12/13 20:16\",\"2\",\"\xD5\xC5\xC8\xFD\",\"\xD5\xC5\xC8\xFD.JPG\"\r\n")
        << false << QByteArrayList() << two << others << none;
    QTest::newRow("torn last line") << kBom + kHeader + kTwoWinners + "2026-12-13T20:17:00+08:00,3,Bob,Bo" << false
                                    << QByteArrayList() << two << others << none;
    QTest::newRow("name with a comma and quotes")
        << kBom + kHeader + "2026-12-13T20:15:03+08:00,1,\"Smith, \"\"Jo\"\"\",\"Smith, \"\"Jo\"\".JPG\"\r\n" << false
        << QByteArrayList() << QStringList{"Smith, \"Jo\""} << QStringList{"Anna", "Bob", "张三"} << none;
    QTest::newRow("winner whose photo is gone")
        << kBom + kHeader + "2026-12-13T20:15:03+08:00,1,Anna,Anna.JPG\r\n2026-12-13T20:16:00+08:00,2,Carl,Carl.JPG\r\n"
        << false << QByteArrayList() << QStringList{"Anna", "Carl"} << QStringList{"Bob", "张三", "Smith, \"Jo\""}
        << QStringList{"line 3: Carl.JPG"};
    QTest::newRow("photo added since") << kBom + kHeader + kTwoWinners << false << QByteArrayList{"Dora.JPG"} << two
                                       << QStringList{"Bob", "Dora", "Smith, \"Jo\""} << none;
    QTest::newRow("record in the state folder") << kBom + kHeader + kTwoWinners << true << QByteArrayList() << two
                                                << others << none;

    // Saved back by a spreadsheet program (LibreOffice Calc), in each way an
    // operator may choose, from a record of 张伟, 吴芳, 卢霞 and "Smith, Jo"
    // as the program wrote it.
    const QByteArrayList savedPhotos = {"张伟.JPG", "吴芳.JPG", "卢霞.JPG", "Smith, Jo.JPG", "李娜.JPG"};
    const QStringList saved = {"张伟", "吴芳", "卢霞", "Smith, Jo"};
    const QStringList notSaved = QStringList{"李娜"} + two + others;
    for (const char* name : {"saved-as-gbk", "saved-as-utf8-without-bom", "saved-quote-all", "saved-through-xlsx",
                             "read-as-latin1-saved-as-utf8"})
        QTest::newRow(name) << Fixture(name) << false << savedPhotos << saved << notSaved << none;
    // The GBK one once an older version had appended 李娜 to it in UTF-8.
    QTest::newRow("saved-as-gbk-then-appended-in-utf8")
        << Fixture("saved-as-gbk-then-appended-in-utf8") << false << savedPhotos << saved + QStringList{"李娜"}
        << two + others << none;
}

void ContinueTest::listsComeFromTheRecord() {
    QFETCH(QByteArray, record);
    QFETCH(bool, inStateFolder);
    QFETCH(QByteArrayList, morePhotos);
    QFETCH(QStringList, winners);
    QFETCH(QStringList, candidates);
    QFETCH(QStringList, photosGone);
    TestFolder folder;
    for (const QByteArray& name : kPhotos + morePhotos)
        folder.SolidPhoto(name, QSize(20, 20), Qt::gray);
    // The state folder's record is named after the photo folder and a day.
    const QString folderName = QFileInfo(QFile::decodeName(folder.Path().chopped(1))).fileName();
    const QString path = inStateFolder
                             ? state.filePath(QStringLiteral("photo-raffle/%1-2026-12-12-winners.csv").arg(folderName))
                             : QFile::decodeName(folder.Path()) + QStringLiteral("winners.csv");
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(record);
    file.close();

    QStringList gone;
    const std::unique_ptr<RaffleWindow> form = Continue(folder.Path(), &gone);
    QCOMPARE(Entries(form->winnerList), winners);
    QCOMPARE(gone, photosGone);
    QCOMPARE(Sorted(Entries(form->candidateList)), Sorted(candidates));
    // The model draws from what the lists show.
    QCOMPARE(int(form->Model().Candidates().size()), candidates.size());
    // Read only: the record is as it was.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), record);
    if (inStateFolder)
        QFile::remove(path);
}

void ContinueTest::drawsGoOnInTheSameRecord() {
    TestFolder folder;
    for (const QByteArray& name : kPhotos)
        folder.SolidPhoto(name, QSize(20, 20), Qt::gray);
    // Torn: the next line must start on a line of its own.
    const QByteArray before = kBom + kHeader + kTwoWinners + "2026-12-13T20:17:00+08:00,3,Bob,Bo";
    folder.File("winners.csv", before);
    const std::unique_ptr<RaffleWindow> form = Continue(folder.Path());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    ShowTag painted;
    connect(form->photoBox, &PhotoView::Painted, this, [&](ShowTag tag) { painted = tag; });
    form->startStopButton->click();
    QTRY_VERIFY(painted.draw == 3);  // numbered on from the record's last draw
    form->startStopButton->click();
    QTRY_COMPARE(form->winnerList->Count(), 3);

    QFile file(QString::fromUtf8(folder.Path()) + QStringLiteral("winners.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    QVERIFY(after.startsWith(before + "\r\n"));
    const RecordReading reading = RecordReader::Parse(after);
    QCOMPARE(int(reading.winners.size()), 3);
    QCOMPARE(reading.winners.back().draw, 3);
    QCOMPARE(reading.winners.back().name, form->winnerList->TextAt(2));
    QCOMPARE(reading.skipped.size(), 1);  // the torn line, still there
}

void ContinueTest::planChangesAreSaid_data() {
    QTest::addColumn<QStringList>("record");  // see RecordOf
    QTest::addColumn<QByteArray>("plan");     // prizes.csv; none when empty
    QTest::addColumn<QStringList>("said");    // each a line on stderr and in the box
    QTest::addColumn<QStringList>("winners"); // the winner list
    QTest::addColumn<QString>("band");        // empty: not shown

    const QStringList party = {"1 Anna 三等奖", "2 Bob 三等奖", "3 Cora 三等奖", "4 Dan 三等奖", "5 Eve 三等奖",
                               "6 张三 二等奖"};
    const QStringList listed = {"[三等奖]", "Anna", "Bob", "Cora", "Dan", "Eve", "[二等奖]", "张三"};
    QTest::newRow("the plan as it was") << party << QByteArray("三等奖,5\n二等奖,3\n") << QStringList() << listed
                                        << "二等奖 1/3";
    QTest::newRow("places lowered")
        << party << QByteArray("三等奖,2\n二等奖,3\n")
        << QStringList{"三等奖 has 5 winners in the record for 2 places in prizes.csv: they stay winners, and no more "
                       "are drawn for it"}
        << listed << "二等奖 1/3";
    QTest::newRow("a prize removed")
        << party << QByteArray("二等奖,3\n")
        << QStringList{"三等奖 has 5 winners in the record but is not in prizes.csv: they stay listed under it, and "
                       "no more are drawn for it"}
        << listed << "二等奖 1/3";
    QTest::newRow("a prize renamed")
        << party << QByteArray("三等奖,5\n二等奖（图书）,3\n")
        << QStringList{"二等奖 has 1 winner in the record but is not in prizes.csv: the winner stays listed under it, "
                       "and no more are drawn for it"}
        << listed << "二等奖（图书） 0/3";
    QTest::newRow("two changes, in the order first won")
        << party << QByteArray("一等奖,1\n三等奖,4\n")
        << QStringList{"三等奖 has 5 winners in the record for 4 places in prizes.csv: they stay winners, and no more "
                       "are drawn for it",
                       "二等奖 has 1 winner in the record but is not in prizes.csv: the winner stays listed under it, "
                       "and no more are drawn for it"}
        << listed << "一等奖 0/1";
    QTest::newRow("no plan")
        << party << QByteArray()
        << QStringList{"the record holds winners of 三等奖 and 二等奖, but there is no prizes.csv: they stay listed "
                       "under their prizes, and the raffle draws without prizes"}
        << listed << QString();
    // Only the winners that stand count.
    QTest::newRow("a void within the places")
        << QStringList{"1 Anna 三等奖", "2 Bob 三等奖", "3 Cora 三等奖", "2 Bob 作废"} << QByteArray("三等奖,2\n")
        << QStringList() << QStringList{"[三等奖]", "Anna", "Bob", "Cora"} << "全部奖项已抽完";
    QTest::newRow("voided winners of a prize removed")
        << QStringList{"1 Anna 三等奖", "1 Anna 作废", "2 Bob 二等奖"} << QByteArray("二等奖,1\n") << QStringList()
        << QStringList{"[三等奖]", "Anna", "[二等奖]", "Bob"} << "全部奖项已抽完";
    // Begun before prizes: its winners have none, and are said to have none.
    QTest::newRow("a record from before prizes")
        << QStringList{"1 Anna -", "2 Bob -"} << QByteArray("三等奖,2\n") << QStringList()
        << QStringList{"[无奖项]", "Anna", "Bob"} << "三等奖 0/2";
    QTest::newRow("no prizes at all") << QStringList{"1 Anna -", "2 Bob -"} << QByteArray() << QStringList()
                                      << QStringList{"Anna", "Bob"} << QString();
}

// A restart on a record and a plan that disagree: what is said, and the
// window as the raffle goes on with the plan as it now stands.
void ContinueTest::planChangesAreSaid() {
    QFETCH(QStringList, record);
    QFETCH(QByteArray, plan);
    QFETCH(QStringList, said);
    QFETCH(QStringList, winners);
    QFETCH(QString, band);
    TestFolder folder;
    for (const char* name : {"Anna", "Bob", "Cora", "Dan", "Eve", "张三", "Fay"})
        folder.SolidPhoto(QByteArray(name) + ".JPG", QSize(20, 20), Qt::gray);
    folder.File("winners.csv", RecordOf(record));
    if (!plan.isEmpty())
        folder.File(PrizePlan::kFileName, plan);

    RaffleWindow form(folder.Path());
    form.UsePlan(PrizePlan::Read(folder.Path()).Value());
    const QByteArray path = folder.Path() + "winners.csv";
    form.ContinueFrom(RecordReader::Read(path).Value().winners, path);
    QCOMPARE(PlanChanges::Between(form.Model().Winners(), form.Model().Plan()), said);
    QCOMPARE(Rows(form.winnerList), winners);
    QCOMPARE(form.prizeBand->isVisibleTo(&form) ? form.prizeBand->Text() : QString(), band);
}

void ContinueTest::namesThatReadAlikeAreTwoPeople_data() {
    QTest::addColumn<QByteArray>("winner");
    // Named in Latin-1, not UTF-8: both read as "Jos\ufffd". Listed in the
    // order of their bytes, è (E8) first.
    QTest::newRow("José wins") << QByteArray("Jos\xe9.JPG");
    QTest::newRow("Josè wins") << QByteArray("Jos\xe8.JPG");
}

// Two photo files whose names differ in bytes are two people: one wins,
// and after a restart the other is still a candidate while the winner is not.
void ContinueTest::namesThatReadAlikeAreTwoPeople() {
    QFETCH(QByteArray, winner);
    TestFolder folder;
    const QByteArray other = winner == "Jos\xe9.JPG" ? "Jos\xe8.JPG" : "Jos\xe9.JPG";
    for (const QByteArray& name : {winner, other, QByteArray("Anna.JPG")})
        folder.SolidPhoto(name, QSize(20, 20), Qt::gray);
    const QString alike = QStringLiteral("Jos\ufffd");
    const auto nameOf = [&](const QByteArray& fileName) { return alike + (fileName == "Jos\xe8.JPG" ? " #1" : " #2"); };
    {
        RaffleWindow form(folder.Path());
        QCOMPARE(Sorted(Entries(form.candidateList)), Sorted({"Anna", alike + " #1", alike + " #2"}));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ShowTag painted;
        connect(form.photoBox, &PhotoView::Painted, this, [&](ShowTag tag) { painted = tag; });
        form.startStopButton->click();
        // Stopped when the winner's photo is the one painted.
        QTRY_VERIFY_WITH_TIMEOUT(painted.draw == 1 &&
                                     form.Model().Candidates()[size_t(painted.index)].fileName == winner,
                                 20000);
        form.startStopButton->click();
        QTRY_COMPARE(form.winnerList->Count(), 1);
        QCOMPARE(form.winnerList->TextAt(0), nameOf(winner));
    }
    const std::unique_ptr<RaffleWindow> restarted = Continue(folder.Path());
    QCOMPARE(Entries(restarted->winnerList), QStringList{nameOf(winner)});
    QCOMPARE(Sorted(Entries(restarted->candidateList)), Sorted({"Anna", nameOf(other)}));
    QByteArrayList candidateFiles;
    for (const DrawModel::Entry& entry : restarted->Model().Candidates())
        candidateFiles << entry.fileName;
    QVERIFY2(candidateFiles.contains(other) && !candidateFiles.contains(winner), candidateFiles.join(' ').toHex().constData());
}

QTEST_MAIN(ContinueTest)
#include "tst_continue.moc"
