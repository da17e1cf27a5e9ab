// The prize plan: prizes.csv as a person writes it or a spreadsheet program
// saves it, read to the prizes in drawing order, or refused with the line
// that is wrong.

#include "TestFolder.h"
#include "draw/PrizePlan.h"

#include <QFile>
#include <QTest>

class PrizePlanTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void read_data();
    void read();
};

namespace {

// Each prize as "name/places/what".
QStringList Listed(const PrizePlan& plan) {
    QStringList prizes;
    for (const Prize& prize : plan.prizes)
        prizes << QStringLiteral("%1/%2/%3").arg(prize.name).arg(prize.places).arg(prize.what);
    return prizes;
}

const QByteArray kBom = "\xEF\xBB\xBF";
const QStringList kThreeTiers = {"三等奖/3/蓝牙音箱", "二等奖/2/", "一等奖/1/笔记本电脑"};
const QByteArray kThreeTiersCsv = "三等奖,3,蓝牙音箱\r\n二等奖,2\r\n一等奖,1,笔记本电脑\r\n";

}  // namespace

// Each row gives raw file bytes, the prizes expected as "name/places/what" in file order, and the
// refusal text expected, so one table covers both accepted and refused plans.
void PrizePlanTest::parse_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("prizes");
    QTest::addColumn<QString>("refusal");  // empty: taken

    // kBom is the only difference from the next row, so the same three prizes must come out with
    // or without it.
    QTest::newRow("UTF-8 with a byte-order mark") << kBom + kThreeTiersCsv << kThreeTiers << QString();
    QTest::newRow("UTF-8 without a byte-order mark") << kThreeTiersCsv << kThreeTiers << QString();
    // LF line ends, and no line end after the last prize, must read the same as CRLF.
    QTest::newRow("LF line ends, last line open") << QByteArray("三等奖,3,蓝牙音箱\n二等奖,2\n一等奖,1,笔记本电脑")
                                                  << kThreeTiers << QString();
    // 奖项,名额,奖品 then the three tiers, as a spreadsheet program on a
    // Chinese desktop saves them: GBK, every field quoted, empty fields kept.
    QTest::newRow("GBK from a spreadsheet, quoted")
        << QByteArray("\"\xbd\xb1\xcf\xee\",\"\xc3\xfb\xb6\xee\",\"\xbd\xb1\xc6\xb7\"\r\n"
                      "\"\xc8\xfd\xb5\xc8\xbd\xb1\",\"3\",\"\xc0\xb6\xd1\xc0\xd2\xf4\xcf\xe4\"\r\n"
                      "\"\xb6\xfe\xb5\xc8\xbd\xb1\",\"2\",\"\"\r\n"
                      "\"\xd2\xbb\xb5\xc8\xbd\xb1\",\"1\",\"\xb1\xca\xbc\xc7\xb1\xbe\xb5\xe7\xc4\xd4\"\r\n")
        << kThreeTiers << QString();
    QTest::newRow("header, comments and blank lines")
        << QByteArray("# 年会奖项\r\n\r\n奖项,名额,奖品\r\n# 从三等奖抽起\r\n三等奖,3,蓝牙音箱\r\n  # 二等奖\r\n\r\n"
                      "二等奖,2\r\n,,\r\n一等奖,1,笔记本电脑\r\n")
        << kThreeTiers << QString();
    // The header is not matched by fixed text: "Prize,Places" is skipped as well.
    QTest::newRow("header in other words") << "Prize,Places\n" + kThreeTiersCsv << kThreeTiers << QString();
    // Each word for the places makes a header, whatever else the line holds.
    QTest::newRow("header: 人数") << "奖项,人数,奖品（一等奖）\n" + kThreeTiersCsv << kThreeTiers << QString();
    // The first field reads like a prize, yet the line is still taken as a header because of 数量.
    QTest::newRow("header: 数量") << "三等奖以上,数量\n" + kThreeTiersCsv << kThreeTiers << QString();
    // COUNT in capitals still makes a header, so the word is matched regardless of letter case.
    QTest::newRow("header: count") << "Prize,COUNT,Gift 2026\n" + kThreeTiersCsv << kThreeTiers << QString();
    QTest::newRow("header with no number in it") << "Preis,Anzahl,Geschenk\n" + kThreeTiersCsv << kThreeTiers
                                                 << QString();
    // "" inside quotes becomes one quote, a quoted comma stays in the field, and spaces around
    // fields are trimmed (" 1 " gives 1, " 二等奖 " gives 二等奖).
    QTest::newRow("quotes, commas and spaces")
        << QByteArray("\"Prize \"\"A\"\", the big one\", 1 ,\"Tea, and cake\"\n 二等奖 ,2,\n")
        << QStringList{"Prize \"A\", the big one/1/Tea, and cake", "二等奖/2/"} << QString();
    QTest::newRow("empty columns after the third") << QByteArray("三等奖,3,蓝牙音箱,,\n二等奖,2,,,\n")
                                                   << QStringList{"三等奖/3/蓝牙音箱", "二等奖/2/"} << QString();
    QTest::newRow("full-width digits, leading zeros, the most places")
        << QByteArray("三等奖,１２\n二等奖,007\n参与奖,100000\n")
        << QStringList{"三等奖/12/", "二等奖/7/", "参与奖/100000/"} << QString();
    // The quote opens a field that never closes: the lines after it are read again.
    QTest::newRow("comment with a stray quote") << "#,\"note\n" + kThreeTiersCsv << kThreeTiers << QString();

    QTest::newRow("places not a whole number")
        << QByteArray("奖项,名额\n三等奖,3\n二等奖,2.5\n")
        << QStringList() << "line 3: places \"2.5\" is not a whole number from 1 to 100000";
    // 0 is refused, so a prize needs at least one place.
    QTest::newRow("no places") << QByteArray("三等奖,0\n") << QStringList()
                               << "line 1: places \"0\" is not a whole number from 1 to 100000";
    QTest::newRow("too many places") << QByteArray("三等奖,3\n参与奖,100001\n") << QStringList()
                                     << "line 2: places \"100001\" is not a whole number from 1 to 100000";
    QTest::newRow("negative places") << QByteArray("三等奖,-3\n") << QStringList()
                                     << "line 1: places \"-3\" is not a whole number from 1 to 100000";
    // A first line whose places read as a number is no header.
    QTest::newRow("places in Chinese numerals") << QByteArray("三等奖,三\n二等奖,2\n") << QStringList()
                                                << "line 1: places \"三\" is not a whole number from 1 to 100000";
    // Not a header: a prize whose places are wrong, and refused as on any line.
    QTest::newRow("first line's places in words") << QByteArray("三等奖,三个,音箱\n二等奖,2,平板\n") << QStringList()
                                                  << "line 1: places \"三个\" is not a whole number from 1 to 100000";
    QTest::newRow("first line's places in letters") << QByteArray("三等奖,abc\n二等奖,2\n") << QStringList()
                                                    << "line 1: places \"abc\" is not a whole number from 1 to 100000";
    QTest::newRow("places left out") << QByteArray("# plan\n三等奖\n") << QStringList()
                                     << "line 2: no number of places for 三等奖";
    // A places field of spaces only counts as missing, not as a non-number.
    QTest::newRow("places empty") << QByteArray("三等奖,3\n二等奖, \n") << QStringList()
                                  << "line 2: no number of places for 二等奖";
    // Only the first content line can be a header; here the same words are a prize with wrong
    // places.
    QTest::newRow("a header after the first line") << QByteArray("三等奖,3\n奖项,名额\n") << QStringList()
                                                    << "line 2: places \"名额\" is not a whole number from 1 to 100000";
    QTest::newRow("empty name") << QByteArray("奖项,名额\n三等奖,3\n\"\",2\n") << QStringList()
                                << "line 3: no prize name";
    QTest::newRow("a name twice") << QByteArray("三等奖,3\n二等奖,2\n\n三等奖 ,1\n") << QStringList()
                                  << "line 4: 三等奖 named twice, first on line 1";
    QTest::newRow("a name twice, with a line break") << QByteArray("\"Big\nprize\",1\n\"Big\nprize\",2\n")
                                                     << QStringList() << "line 3: Big?prize named twice, first on line 1";
    // The percent signs must appear as written; they must not be taken as QString::arg
    // placeholders.
    QTest::newRow("percent signs in a refusal") << QByteArray("50%1,1\n50%1,%2\n") << QStringList()
                                                << "line 2: places \"%2\" is not a whole number from 1 to 100000";
    QTest::newRow("percent signs named twice") << QByteArray("50%1,1\n50%1,2\n") << QStringList()
                                               << "line 2: 50%1 named twice, first on line 1";
    QTest::newRow("a fourth field") << QByteArray("三等奖,3,音箱,耳机\n") << QStringList()
                                    << "line 1: more than three fields (a comma in a field needs the field in quotes)";
    // Bytes that decode as neither encoding are refused with the line they are on.
    QTest::newRow("text of no encoding") << QByteArray("三等奖,3\n\xff\xfe,2\n") << QStringList()
                                         << "line 2: text neither UTF-8 nor GBK";
    // An unclosed quote is reported at the line where it opens, not at the end of the file.
    QTest::newRow("quote left open") << QByteArray("三等奖,3\n\"二等奖,2\n一等奖,1\n") << QStringList()
                                     << "line 2: unterminated quote";
    QTest::newRow("quote left open on the last line") << QByteArray("三等奖,3\n\"二等奖,2") << QStringList()
                                                      << "line 2: unterminated quote";
    // QByteArrayLiteral keeps the embedded NULs, which QByteArray(const char*) would stop at.
    // "\x7f" is kept apart from "ELF" because E would otherwise extend the hex escape. Any NUL
    // refuses the whole file, with no line number.
    QTest::newRow("NUL bytes") << QByteArrayLiteral("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0") << QStringList()
                               << "not a text file";
    // A NUL after valid lines still refuses the whole file.
    QTest::newRow("UTF-8 text with a NUL byte") << QByteArrayLiteral("三等奖,3\n二等奖,2\0\n") << QStringList()
                                                << "not a text file";
    QTest::newRow("only a header and comments") << QByteArray("# none yet\n奖项,名额,奖品\n") << QStringList()
                                                << "no prize in it";
    // An empty file and a file with only a header and comments give the same refusal.
    QTest::newRow("empty file") << QByteArray() << QStringList() << "no prize in it";
}

void PrizePlanTest::parse() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, prizes);
    QFETCH(QString, refusal);
    const Result<PrizePlan> plan = PrizePlan::Parse(bytes);
    // Error text or an empty string is compared against the refusal column, so one comparison
    // checks both the outcome and the message.
    QCOMPARE(plan.Ok() ? QString() : plan.Error().text, refusal);
    if (plan.Ok()) {
        QCOMPARE(Listed(plan.Value()), prizes);
        // An accepted plan is never empty: a plan without prizes is refused, as the last two rows
        // show.
        QVERIFY(!plan.Value().Empty());
    }
}

// Each row names what is put in the folder under each listed name (a file, folder, FIFO, link or
// dangling link) and what Read must give.
void PrizePlanTest::read_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArrayList>("names");  // what the folder holds under the plan's name
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("prizes");
    // The refusal starts with the folder path directly followed by the file name, so the path is
    // expected to end in a separator. read() joins "gone.csv" the same way.
    QTest::addColumn<QString>("refusal");  // {folder}: the photo folder; empty: taken

    const QByteArrayList plan = {PrizePlan::kFileName};
    // No plan file is no refusal: Read succeeds with an empty plan, unlike Parse on empty bytes.
    QTest::newRow("no plan") << "missing" << QByteArrayList() << QByteArray() << QStringList() << QString();
    QTest::newRow("a plan") << "file" << plan << kThreeTiersCsv << kThreeTiers << QString();
    QTest::newRow("a wrong line") << "file" << plan << QByteArray("三等奖,3\n二等奖,x\n") << QStringList()
                                  << "{folder}prizes.csv: line 2: places \"x\" is not a whole number from 1 to 100000";
    // Named in another letter case, as photos may be.
    QTest::newRow("Prizes.csv") << "file" << QByteArrayList{"Prizes.csv"} << kThreeTiersCsv << kThreeTiers
                                << QString();
    // The refusal names the file as it is spelled in the folder.
    QTest::newRow("PRIZES.CSV, a wrong line")
        << "file" << QByteArrayList{"PRIZES.CSV"} << QByteArray("三等奖,3\n二等奖,x\n") << QStringList()
        << "{folder}PRIZES.CSV: line 2: places \"x\" is not a whole number from 1 to 100000";
    // Two names that differ only in letter case are refused rather than one being picked.
    QTest::newRow("both letter cases") << "file" << QByteArrayList{"prizes.csv", "Prizes.csv"} << kThreeTiersCsv
                                       << QStringList()
                                       << "{folder}prizes.csv: ambiguous: Prizes.csv and prizes.csv differ only in "
                                          "letter case";
    // A symbolic link named Prizes.csv is followed to the file it points to.
    QTest::newRow("a link to the plan") << "link" << QByteArrayList{"Prizes.csv"} << kThreeTiersCsv << kThreeTiers
                                        << QString();
    QTest::newRow("a link to a missing file")
        << "dangling link" << plan << QByteArray() << QStringList()
        << "{folder}prizes.csv: unreadable: a symbolic link to a missing file";
    QTest::newRow("an ELF file") << "file" << plan << QByteArrayLiteral("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0")
                                 << QStringList() << "{folder}prizes.csv: not a text file";
    // A FIFO gets the same refusal as a folder, so the file type is checked before the file is
    // opened.
    QTest::newRow("a folder in its place") << "folder" << plan << QByteArray() << QStringList()
                                           << "{folder}prizes.csv: not a regular file";
    // Opening it for reading would wait for a writer for ever.
    QTest::newRow("a pipe with no writer") << "pipe" << plan << QByteArray() << QStringList()
                                           << "{folder}prizes.csv: not a regular file";
    // One byte past 1024 * 1024 of comment characters is refused for size, with the system's error
    // text.
    QTest::newRow("too large to be a plan") << "file" << plan << QByteArray(1024 * 1024 + 1, '#') << QStringList()
                                            << "{folder}prizes.csv: File too large";
}

void PrizePlanTest::read() {
    QFETCH(QString, kind);
    QFETCH(QByteArrayList, names);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, prizes);
    QFETCH(QString, refusal);
    TestFolder folder;
    // The photo sits beside the plan, so Read has to find the plan among other entries.
    folder.SolidPhoto("Anna.JPG", QSize(8, 8), Qt::red);
    for (const QByteArray& name : names) {
        // For "missing" the list of names is empty and nothing is made. For "link", each name
        // links to a fresh evening.csv holding the row's content.
        if (kind == "file")
            folder.File(name, content);
        else if (kind == "folder")
            folder.Folder(name);
        else if (kind == "pipe")
            folder.Fifo(name);
        else if (kind == "link")
            folder.Link(name, folder.File("evening.csv", content));
        else if (kind == "dangling link")
            folder.Link(name, folder.Path() + "gone.csv");
    }

    const Result<PrizePlan> plan = PrizePlan::Read(folder.Path());
    // The placeholder is filled in only now, because the folder path is known only once TestFolder
    // exists. decodeName turns the 8-bit path into the QString that the message holds.
    refusal.replace(QStringLiteral("{folder}"), QFile::decodeName(folder.Path()));
    QCOMPARE(plan.Ok() ? QString() : plan.Error().text, refusal);
    if (plan.Ok())
        QCOMPARE(Listed(plan.Value()), prizes);
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(PrizePlanTest)
#include "tst_prizeplan.moc"
