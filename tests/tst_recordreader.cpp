// The winner record read back: as the program writes it, as a spreadsheet
// program saves it again, cut short by a crash, or damaged; and set aside
// when the raffle starts anew.

#include "TestFolder.h"
#include "desktop/FolderListing.h"
#include "draw/RecordArchive.h"
#include "draw/RecordReader.h"
#include "draw/WinnerRecord.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Each: draw, name, file name; then prize and status where the line has
// either, and "voids" where it takes a win back.
using Winners = QList<QStringList>;

// Qt Test runs each private slot as a test, once for every row that the slot of the same name with
// the _data suffix adds; initTestCase runs once before all of them.
class RecordReaderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void parse_data();
    void parse();
    void standing_data();
    void standing();
    void readTogether_data();
    void readTogether();
    void readsBackWhatTheProgramWrote();
    void readLeavesTheFileAlone();
    void readOfNoRecord_data();
    void readOfNoRecord();
    void setAside_data();
    void setAside();
    void setAsideOfNoRecord_data();
    void setAsideOfNoRecord();
};

namespace {

// The UTF-8 byte-order mark. Rows that model the file as the program writes it put this in front;
// rows that model a file saved without it leave it off.
const QByteArray kBom = "\xEF\xBB\xBF";
// Before prizes.
const QByteArray kHeader = "时间,轮次,姓名,文件名\r\n";
// Since prizes there are six columns: the four of kHeader plus prize and status. Rows pair this
// header with lines of five, six or more fields, to show that each line is read by its own field
// count.
const QByteArray kPrizeHeader = "时间,轮次,姓名,文件名,奖项,状态\r\n";
// The same time string is used on every line in the parse rows. This lets parse() check that each
// winner's time comes back as exactly these characters, whether quoted, bare or from GBK.
const QByteArray kTime = "2026-12-13T20:15:03+08:00";
// In GBK, as a spreadsheet program on a Chinese Windows desktop saves them.
const QByteArray kGbkHeader = "\"\xca\xb1\xbc\xe4\",\"\xc2\xd6\xb4\xce\",\"\xd0\xd5\xc3\xfb\",\"\xce\xc4\xbc\xfe\xc3\xfb\"\r\n";
const QByteArray kGbkZhangSan = "\xd5\xc5\xc8\xfd";  // 张三
const QByteArray kGbkLiSi = "\xc0\xee\xcb\xc4";      // 李四
const QByteArray kGbkLu = "\xc2\xac";                // 卢, whose bytes are also valid UTF-8 (¬)
// The six-column counterpart of kGbkHeader, quoted field by field in the same way.
const QByteArray kGbkPrizeHeader = "\"\xca\xb1\xbc\xe4\",\"\xc2\xd6\xb4\xce\",\"\xd0\xd5\xc3\xfb\",\"\xce\xc4\xbc\xfe\xc3\xfb\","
                                   "\"\xbd\xb1\xcf\xee\",\"\xd7\xb4\xcc\xac\"\r\n";
const QByteArray kGbkThirdPrize = "\xc8\xfd\xb5\xc8\xbd\xb1";  // 三等奖
const QByteArray kGbkVoided = "\xd7\xf7\xb7\xcf";              // 作废
// Since lines end in a check: the header, and a line's check as the reader
// takes it (its form; its value is the writer's business).
const QByteArray kCheckedHeader = "时间,轮次,姓名,文件名,奖项,状态,校验\r\n";
// The same check goes on every checked line. Rows tear lines inside it, for example after "#0f1e",
// to show that only a whole check lets a line count.
const QByteArray kCheck = "#0f1e2d3c";

// Flattens a reading into string lists so rows can state them. Draw, name and file name always
// appear. Prize and status are added only when one of them, or the file-name bytes, is nonempty.
// Then comes "voids" when Voids() holds, then the bytes in hex. A line with prize 三等奖 and an empty
// status lists as {"1","张三","张三.JPG","三等奖",""}.
Winners Listed(const RecordReading& reading) {
    Winners winners;
    for (const RecordedWinner& winner : reading.winners) {
        QStringList listed{QString::number(winner.draw), winner.name, winner.fileName};
        // Nonempty fileNameBytes pulls in prize and status even when both are empty. That keeps
        // the "bytes" entry in one place, as in {"9",…,"","","bytes …"}.
        if (!winner.prize.isEmpty() || !winner.status.isEmpty() || !winner.fileNameBytes.isEmpty())
            listed << winner.prize << winner.status;
        if (winner.Voids())
            listed << "voids";
        if (!winner.fileNameBytes.isEmpty())
            listed << "bytes " + QString::fromLatin1(winner.fileNameBytes.toHex());
        winners << listed;
    }
    return winners;
}

// Reads a whole file by its native byte path, turned into a QString by QFile::decodeName. A failed
// open yields an empty array, so a missing file compares equal to an empty one.
QByteArray FileBytes(const QByteArray& path) {
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// 2023-11-14 22:13:20 UTC.
constexpr time_t kModified = 1'700'000'000;

}  // namespace

void RecordReaderTest::initTestCase() {
    // Modification times named in local time read the same everywhere.
    setenv("TZ", "UTC", 1);
    // tzset makes the C library take up the new TZ at once, before any setAside row turns
    // kModified into a name.
    tzset();
}

// Rows for Parse: the raw bytes, the winners as Listed renders them, and the skip messages in
// order as "line N: reason". N counts physical lines from 1, including the header and any line
// breaks inside quoted fields.
void RecordReaderTest::parse_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Winners>("winners");
    QTest::addColumn<QStringList>("skipped");

    // Two plain four-field lines, reused by many rows; zhangAndDora is what they list as.
    const QByteArray two = kTime + ",1,张三,张三.JPG\r\n" + kTime + ",2,Dora,Dora.JPG\r\n";
    const Winners zhangAndDora = {{"1", "张三", "张三.JPG"}, {"2", "Dora", "Dora.JPG"}};
    QTest::newRow("as the program wrote it before prizes") << kBom + kHeader + two << zhangAndDora << QStringList();
    QTest::newRow("byte-order mark removed") << kHeader + two << zhangAndDora << QStringList();
    QTest::newRow("header missing") << two << zhangAndDora << QStringList();
    // A first line in other words still raises no skip message, so it is taken as a header rather
    // than as a line with a bad draw number.
    QTest::newRow("header in other words") << "Time,Draw,Name,File\r\n" + two << zhangAndDora << QStringList();
    // LF alone and CR alone must split lines just as CRLF does.
    QTest::newRow("LF line ends") << kBom + QByteArray(kHeader + two).replace("\r\n", "\n") << zhangAndDora
                                  << QStringList();
    QTest::newRow("CR line ends") << kBom + QByteArray(kHeader + two).replace("\r\n", "\r") << zhangAndDora
                                  << QStringList();
    // Fields past the sixth are dropped. Both lines have an empty prize and status, so both list
    // as plain three-item winners.
    QTest::newRow("columns after the sixth") << kPrizeHeader + kTime + ",1,张三,张三.JPG,,,note\r\n" + kTime +
                                                 ",2,Dora,Dora.JPG,,,,x\r\n"
                                          << zhangAndDora << QStringList();

    // Since prizes: the prize, and the status that takes a win back.
    const QByteArray voided = kTime + ",1,张三,张三.JPG,三等奖,作废\r\n";
    // The second line's two empty trailing fields list as a three-item winner. The first keeps an
    // empty status after its prize.
    QTest::newRow("six columns, as the program writes them")
        << kBom + kPrizeHeader + kTime + ",1,张三,张三.JPG,三等奖,\r\n" + kTime + ",2,Dora,Dora.JPG,,\r\n"
        << Winners{{"1", "张三", "张三.JPG", "三等奖", ""}, {"2", "Dora", "Dora.JPG"}} << QStringList();
    // A void is a line of its own that repeats the draw, name and file with status 作废. Parse lists
    // it as a further entry marked "voids" and leaves the earlier win in place; Standing decides
    // what counts.
    QTest::newRow("a void, then the redraw")
        << kBom + kPrizeHeader + kTime + ",1,张三,张三.JPG,三等奖,\r\n" + voided + kTime + ",2,Dora,Dora.JPG,三等奖,\r\n"
        << Winners{{"1", "张三", "张三.JPG", "三等奖", ""},
                   {"1", "张三", "张三.JPG", "三等奖", "作废", "voids"},
                   {"2", "Dora", "Dora.JPG", "三等奖", ""}}
        << QStringList();
    // A void needs no prize: an empty prize with 作废 still voids.
    QTest::newRow("a void without a plan")
        << kBom + kPrizeHeader + kTime + ",1,Dora,Dora.JPG,,\r\n" + kTime + ",1,Dora,Dora.JPG,,作废\r\n"
        << Winners{{"1", "Dora", "Dora.JPG"}, {"1", "Dora", "Dora.JPG", "", "作废", "voids"}} << QStringList();
    // Lines are read by their own field count, not the header's. Five- and six-field lines under a
    // four-column header keep their prize and status.
    QTest::newRow("six-field lines under the header of four")
        << kBom + kHeader + kTime + ",1,张三,张三.JPG\r\n" + kTime + ",2,Dora,Dora.JPG,三等奖,\r\n" + voided
        << Winners{{"1", "张三", "张三.JPG"},
                   {"2", "Dora", "Dora.JPG", "三等奖", ""},
                   {"1", "张三", "张三.JPG", "三等奖", "作废", "voids"}}
        << QStringList();
    // With five fields, the missing status reads as empty and the line counts.
    QTest::newRow("the status column removed") << kPrizeHeader + kTime + ",1,张三,张三.JPG,三等奖\r\n"
                                               << Winners{{"1", "张三", "张三.JPG", "三等奖", ""}} << QStringList();
    // The status is kept as written, spaces and all. " 作废 " still voids, while any other text such
    // as "absent?" is a status that takes nothing back.
    QTest::newRow("only 作废 voids, spaces around it aside")
        << kPrizeHeader + kTime + ",1,张三,张三.JPG,三等奖,absent?\r\n" + kTime + ",2,Dora,Dora.JPG,, 作废 \r\n"
        << Winners{{"1", "张三", "张三.JPG", "三等奖", "absent?"}, {"2", "Dora", "Dora.JPG", "", " 作废 ", "voids"}}
        << QStringList();
    // GB18030 with mixed quoting: the first line is quoted field by field and the second is bare,
    // and both decode to the same text.
    QTest::newRow("GB18030 with a prize and a void")
        << kGbkPrizeHeader + "\"" + kTime + "\",\"1\",\"" + kGbkZhangSan + "\",\"" + kGbkZhangSan + ".JPG\",\"" +
               kGbkThirdPrize + "\",\"\"\r\n" + kTime + ",1," + kGbkZhangSan + "," + kGbkZhangSan + ".JPG," +
               kGbkThirdPrize + "," + kGbkVoided + "\r\n"
        << Winners{{"1", "张三", "张三.JPG", "三等奖", ""}, {"1", "张三", "张三.JPG", "三等奖", "作废", "voids"}}
        << QStringList();
    // The last line lacks a line end and stops before the prize and status that the header names.
    // It is expected as cut short, and the whole line before it still counts.
    QTest::newRow("torn after the file name")
        << kPrizeHeader + kTime + ",1,Dora,Dora.JPG,,\r\n" + kTime + ",1,Dora,Dora.JPG"
        << Winners{{"1", "Dora", "Dora.JPG"}} << QStringList{"line 3: cut short"};
    // A torn prize gives no winner at all, rather than a winner with part of a prize.
    QTest::newRow("torn in the prize") << kPrizeHeader + kTime + ",1,张三,张三.JPG,三等" << Winners()
                                       << QStringList{"line 2: cut short"};
    QTest::newRow("torn in the status") << kPrizeHeader + kTime + ",1,张三,张三.JPG,三等奖,\r\n" + kTime +
                                               ",1,张三,张三.JPG,三等奖,作"
                                        << Winners{{"1", "张三", "张三.JPG", "三等奖", ""}}
                                        << QStringList{"line 3: cut short"};
    // kGbkVoided.left(3) keeps three of the status's four bytes. The line is still expected as cut
    // short, not as not valid text.
    QTest::newRow("torn in a GBK status")
        << kGbkPrizeHeader + kTime + ",1," + kGbkZhangSan + "," + kGbkZhangSan + ".JPG," + kGbkThirdPrize + "," +
               kGbkVoided.left(3)
        << Winners() << QStringList{"line 2: cut short"};
    // A void with all six fields and only its final line end missing counts, "voids" included.
    QTest::newRow("last void whole but for its line end")
        << kPrizeHeader + kTime + ",1,张三,张三.JPG,三等奖,\r\n" + kTime + ",1,张三,张三.JPG,三等奖,作废"
        << Winners{{"1", "张三", "张三.JPG", "三等奖", ""}, {"1", "张三", "张三.JPG", "三等奖", "作废", "voids"}}
        << QStringList();
    QTest::newRow("GBK void whole but for its line end")
        << kGbkPrizeHeader + kTime + ",1," + kGbkZhangSan + "," + kGbkZhangSan + ".JPG," + kGbkThirdPrize + "," +
               kGbkVoided
        << Winners{{"1", "张三", "张三.JPG", "三等奖", "作废", "voids"}} << QStringList();
    // A field of bytes the reader takes as no text drops the whole line, even though the fields
    // before it were readable.
    QTest::newRow("prize of no encoding") << kPrizeHeader + kTime + ",1,Dora,Dora.JPG,\xff\xfe,\r\n"
                                          << Winners() << QStringList{"line 2: not valid text"};
    // Blank lines, a line holding a single space and a row of empty fields are all passed over.
    // None of them gives a winner or a skip message.
    QTest::newRow("blank lines and empty rows")
        << kBom + kHeader + "\r\n" + kTime + ",1,张三,张三.JPG\r\n,,,\r\n \r\n" + kTime + ",2,Dora,Dora.JPG\r\n\r\n"
        << zhangAndDora << QStringList();

    // Quoted GBK as a spreadsheet program saves it. The quotes come off and each field decodes to
    // the same names the program wrote.
    QTest::newRow("GBK from a spreadsheet, quoted")
        << kGbkHeader + "\"" + kTime + "\",\"1\",\"" + kGbkZhangSan + "\",\"" + kGbkZhangSan + ".JPG\"\r\n\"" + kTime +
               "\",\"2\",\"" + kGbkLiSi + "\",\"" + kGbkLiSi + ".JPG\"\r\n"
        << Winners{{"1", "张三", "张三.JPG"}, {"2", "李四", "李四.JPG"}} << QStringList();
    // The 卢 line alone would also be valid UTF-8. Another line in the same file that is GB18030
    // for certain makes it read as GBK.
    QTest::newRow("GBK line that is also valid UTF-8")
        << kGbkHeader + kTime + ",1," + kGbkLu + "," + kGbkLu + ".JPG\r\n" + kTime + ",2," + kGbkZhangSan + "," +
               kGbkZhangSan + ".JPG\r\n"
        << Winners{{"1", "卢", "卢.JPG"}, {"2", "张三", "张三.JPG"}} << QStringList();

    // Each line in its own encoding: an older version appended in UTF-8 to
    // a record a spreadsheet program had saved as GBK.
    QTest::newRow("UTF-8 lines after GBK lines")
        << kGbkHeader + kTime + ",1," + kGbkZhangSan + "," + kGbkZhangSan + ".JPG\r\n" + kTime + ",2,李四,李四.JPG\r\n" +
               kTime + ",3," + kGbkLu + "," + kGbkLu + ".JPG\r\n" + kTime + ",4,张伟,张伟.JPG\r\n"
        << Winners{{"1", "张三", "张三.JPG"}, {"2", "李四", "李四.JPG"}, {"3", "卢", "卢.JPG"}, {"4", "张伟", "张伟.JPG"}}
        << QStringList();
    // The reverse order: a UTF-8 file with its mark, ending in one GB18030 line, decodes that last
    // line as GB18030.
    QTest::newRow("GB18030 line after UTF-8 lines")
        << kBom + kHeader + two + kTime + ",3," + kGbkLiSi + "," + kGbkLiSi + ".JPG\r\n"
        << zhangAndDora + Winners{{"3", "李四", "李四.JPG"}} << QStringList();
    // Where no line is GB18030 for certain, a line valid as UTF-8 is UTF-8.
    QTest::newRow("valid in both, in a UTF-8 record")
        << kHeader + kTime + ",1,\xc2\xac,\xc2\xac.JPG\r\n" << Winners{{"1", "¬", "¬.JPG"}} << QStringList();

    // The program's UTF-8 read as Windows-1252 by a spreadsheet program and
    // saved as UTF-8: 张伟 came back as å¼ ä¼Ÿ, 吴 as å, U+F190 and ´ (0x90
    // is not defined in Windows-1252), and the byte-order mark as ï»¿.
    const QByteArray doubledZhangWei = "\xc3\xa5\xc2\xbc\xc2\xa0\xc3\xa4\xc2\xbc\xc5\xb8";
    const QByteArray doubledWu = "\xc3\xa5\xef\x86\x90\xc2\xb4";
    const QByteArray doubledBom = "\xc3\xaf\xc2\xbb\xc2\xbf";
    // The first line, with its mark doubled as well, is taken as a header and reported nowhere.
    // Names and file names come back as first written, the Western José included.
    QTest::newRow("read as Windows-1252 and saved as UTF-8")
        << doubledBom + "\xc3\xa6\xe2\x80\x94\xc2\xb6\xc3\xa9\xe2\x80\x94\xc2\xb4,x,y,z\n" + kTime + ",1," +
               doubledZhangWei + "," + doubledZhangWei + ".JPG\n" + kTime + ",2," + doubledWu + "," + doubledWu + ".JPG\n" +
               kTime + ",3,Jos\xc3\x83\xc2\xa9,Jos\xc3\x83\xc2\xa9.JPG\n"
        << Winners{{"1", "张伟", "张伟.JPG"}, {"2", "吴", "吴.JPG"}, {"3", "José", "José.JPG"}} << QStringList();
    // With no header, the doubled mark sits before the first time field, and the line still reads
    // with its name restored.
    QTest::newRow("read as Windows-1252, header removed")
        << doubledBom + kTime + ",1," + doubledZhangWei + "," + doubledZhangWei + ".JPG\n"
        << Winners{{"1", "张伟", "张伟.JPG"}} << QStringList();
    // Accented Latin names that were never doubled must come back unchanged. The undoing of
    // doubled text may not touch them.
    QTest::newRow("Western names left as they are")
        << kHeader + kTime + ",1,José,José.JPG\r\n" + kTime + ",2,Zoë Müller,Zoë Müller.JPG\r\n" + kTime +
               ",3,Ångström,Ångström.JPG\r\n" + kTime + ",4,Anna,Anna.JPG\r\n"
        << Winners{{"1", "José", "José.JPG"}, {"2", "Zoë Müller", "Zoë Müller.JPG"}, {"3", "Ångström", "Ångström.JPG"},
                   {"4", "Anna", "Anna.JPG"}}
        << QStringList();

    // The last line, torn inside its name with no line end, is dropped and reported; the lines
    // before it are unaffected.
    QTest::newRow("torn last line") << kBom + kHeader + two + kTime + ",3,Ca" << zhangAndDora
                                    << QStringList{"line 4: cut short"};
    // The bytes stop partway through a character on the last line. This is expected as cut short,
    // not as not valid text.
    QTest::newRow("torn inside a character") << kHeader + two + kTime + ",3,李四,李\xe5\x9b" << zhangAndDora
                                             << QStringList{"line 4: cut short"};
    // A quote still open at the end of the file is a cut-short last line too.
    QTest::newRow("torn inside a quoted name")
        << kBom + kHeader + two + kTime + ",3,\"Wang, \"\"Ti" << zhangAndDora << QStringList{"line 4: cut short"};
    QTest::newRow("last line whole but for its line end")
        << kBom + kHeader + two + kTime + ",3,李四,李四.JPG"
        << Winners{{"1", "张三", "张三.JPG"}, {"2", "Dora", "Dora.JPG"}, {"3", "李四", "李四.JPG"}} << QStringList();
    // The line ends after "Bo" and the next run's line follows. It is expected as cut short rather
    // than read as a winner with file name "Bo".
    QTest::newRow("torn in the file name, closed by the next line")
        << kBom + kHeader + kTime + ",1,张三,张三.JPG\r\n" + kTime + ",2,Bob,Bo\r\n" + kTime + ",3,Dora,Dora.JPG\r\n"
        << Winners{{"1", "张三", "张三.JPG"}, {"3", "Dora", "Dora.JPG"}} << QStringList{"line 3: cut short"};
    // The next run's first line starts on a line of its own.
    QTest::newRow("torn line, then later lines")
        << kBom + kHeader + kTime + ",1,张三,张\xe5\x9b\r\n" + kTime + ",2,\"Wang, \"\"Ti\r\n" + kTime +
               ",3,Dora,Dora.JPG\r\n" + kTime + ",4,李四,李四.JPG\r\n"
        << Winners{{"3", "Dora", "Dora.JPG"}, {"4", "李四", "李四.JPG"}}
        << QStringList{"line 2: cut short", "line 3: unterminated quote"};
    QTest::newRow("stray quote after a name with a line break")
        << kBom + kHeader + kTime + ",1,\"a\r\nb\",a.JPG,\"note\r\n" + kTime + ",2,Dora,Dora.JPG\r\n"
        << Winners{{"2", "Dora", "Dora.JPG"}} << QStringList{"line 2: unterminated quote"};
    // Each unreadable middle line gets its own message with its number, and reading goes on. The
    // draw must be a number from 1, so "x" and 0 are equally bad, and an empty file name is
    // refused.
    QTest::newRow("unreadable lines in the middle")
        << kBom + kHeader + kTime + ",1,张三,张三.JPG\r\n" + kTime + ",2,Anne\r\n" + kTime + ",x,Anne,Anne.JPG\r\n" +
               kTime + ",0,Anne,Anne.JPG\r\n" + kTime + ",2,Anne,\r\n" + kTime + ",2,Dora,Dora.JPG\r\n"
        << Winners{{"1", "张三", "张三.JPG"}, {"2", "Dora", "Dora.JPG"}}
        << QStringList{"line 3: too few fields", "line 4: bad draw number", "line 5: bad draw number",
                       "line 6: no file name"};
    // A name of no valid text drops only its own line; the two lines after it still read.
    QTest::newRow("bytes of no encoding") << kHeader + kTime + ",1,\xff\xfe,x.JPG\r\n" + two << zhangAndDora
                                          << QStringList{"line 2: not valid text"};

    // Quoted fields with commas and doubled quotes read back with the quoting undone.
    QTest::newRow("name with comma and quote")
        << kBom + kHeader + kTime + ",5,\"Wang, \"\"Tiger\"\"\",\"Wang, \"\"Tiger\"\".JPG\"\r\n"
        << Winners{{"5", "Wang, \"Tiger\"", "Wang, \"Tiger\".JPG"}} << QStringList();
    QTest::newRow("name with line breaks, lines counted on")
        << kBom + kHeader + kTime + ",1,\"a\r\nb\nc\",a.JPG\r\n" + kTime + ",2\r\n"
        << Winners{{"1", "a\r\nb\nc", "a.JPG"}} << QStringList{"line 5: too few fields"};
    // A leading apostrophe is dropped when what follows starts with one of the characters shown
    // here: =, -, @, tab or CR.
    QTest::newRow("formula guards removed")
        << kBom + kHeader + kTime + ",1,'=1+2,'=1+2.JPG\r\n" + kTime + ",2,'-1,'@x.JPG\r\n" + kTime +
               ",3,\"'\tx\",\"'\rx.JPG\"\r\n"
        << Winners{{"1", "=1+2", "=1+2.JPG"}, {"2", "-1", "@x.JPG"}, {"3", "\tx", "\rx.JPG"}} << QStringList();
    // An apostrophe before anything else belongs to the name. 'Anne stays as it is, a lone '
    // stays, and ''.JPG keeps both apostrophes.
    QTest::newRow("apostrophe of a name kept") << kTime + ",1,'Anne,'Anne.JPG\r\n" + kTime + ",2,',''.JPG\r\n"
                                               << Winners{{"1", "'Anne", "'Anne.JPG"}, {"2", "'", "''.JPG"}}
                                               << QStringList();

    // An empty file, and a file holding only the header, read as no winners and no skips.
    QTest::newRow("empty file") << QByteArray() << Winners() << QStringList();
    QTest::newRow("only the header") << kBom + kHeader << Winners() << QStringList();

    // Lines that end in a check: a line counts only with its check whole.
    const QByteArray zhangWon = kTime + ",1,张三,张三.JPG,三等奖,," + kCheck + "\r\n";
    // Under the seven-column header, a whole line ends in kCheck after an empty status. zhang and
    // dora are what these two lines list as.
    const QByteArray doraWon = kTime + ",2,Dora,Dora.JPG,三等奖,," + kCheck + "\r\n";
    const Winners zhang = {{"1", "张三", "张三.JPG", "三等奖", ""}};
    const Winners dora = {{"2", "Dora", "Dora.JPG", "三等奖", ""}};
    // Checked lines as the program writes them, a void between two wins; all three count.
    QTest::newRow("lines with checks, as the program writes them")
        << kBom + kCheckedHeader + zhangWon + kTime + ",1,张三,张三.JPG,三等奖,作废," + kCheck + "\r\n" + doraWon
        << zhang + Winners{{"1", "张三", "张三.JPG", "三等奖", "作废", "voids"}} + dora << QStringList();
    // A full disk cut the void where its status begins; the next start's
    // line closed it. Read as before, it was a second win.
    QTest::newRow("void torn before its status, closed by the next line")
        << kBom + kCheckedHeader + zhangWon + kTime + ",1,张三,张三.JPG,三等奖,\r\n" + doraWon << zhang + dora
        << QStringList{"line 3: cut short"};
    // The same tear at the end of the file: the void stops after the prize's comma and is dropped.
    QTest::newRow("void torn before its status, at the end")
        << kBom + kCheckedHeader + zhangWon + kTime + ",1,张三,张三.JPG,三等奖," << zhang
        << QStringList{"line 3: cut short"};
    // The status 作废 is present but the check is not, so the line is cut short. The void does not
    // count and Zhang's win stands.
    QTest::newRow("void torn before its check") << kBom + kCheckedHeader + zhangWon + kTime +
                                                       ",1,张三,张三.JPG,三等奖,作废\r\n" + doraWon
                                                << zhang + dora << QStringList{"line 3: cut short"};
    // A check whose characters stop partway counts as no check.
    QTest::newRow("torn inside the check") << kBom + kCheckedHeader + zhangWon + kTime + ",2,Dora,Dora.JPG,三等奖,,#0f1e"
                                           << zhang << QStringList{"line 3: cut short"};
    // Once a checked line has been read, a line without a check is cut short. Unchecked lines
    // before the first check still count, as the next row shows.
    QTest::newRow("torn after the file name, among checked lines")
        << kBom + kCheckedHeader + zhangWon + kTime + ",2,Bob,Bob.JPG\r\n" + doraWon << zhang + dora
        << QStringList{"line 3: cut short"};
    // chopped(2) removes only the CRLF. The check is whole, so the line counts and nothing is
    // skipped.
    QTest::newRow("check whole, line end missing") << kBom + kCheckedHeader + zhangWon + doraWon.chopped(2)
                                                   << zhang + dora << QStringList();
    // A record begun by an older version goes on with checked lines.
    QTest::newRow("lines without checks before the first check")
        << kBom + kPrizeHeader + kTime + ",1,张三,张三.JPG,三等奖,\r\n" + doraWon << zhang + dora << QStringList();
    // A spreadsheet program that saved every line as wide as the widest.
    QTest::newRow("empty fields after the check")
        << kCheckedHeader + kTime + ",1,张三,张三.JPG,三等奖,," + kCheck + ",\r\n" + kTime +
               ",9,Jos\xef\xbf\xbd,Jos\xef\xbf\xbd.JPG,,,Jos%E9.JPG," + kCheck + "\r\n" + kTime +
               ",2,Dora,Dora.JPG,三等奖,," + kCheck + ",\r\n"
        << zhang + Winners{{"9", "Jos\ufffd", "Jos\ufffd.JPG", "", "", "bytes 4a6f73e92e4a5047"}} + dora
        << QStringList();
    // Under the six-column header with no check anywhere, lines read as they did before checks
    // existed.
    QTest::newRow("the check column removed") << kPrizeHeader + kTime + ",1,张三,张三.JPG,三等奖,\r\n" + kTime +
                                                     ",2,Dora,Dora.JPG,三等奖,\r\n"
                                              << zhang + dora << QStringList();
    // Saved as GBK by a spreadsheet program: the check is ASCII, and stays.
    QTest::newRow("GBK with checks") << kGbkPrizeHeader + kTime + ",1," + kGbkZhangSan + "," + kGbkZhangSan + ".JPG," +
                                           kGbkThirdPrize + ",," + kCheck + "\r\n"
                                     << zhang << QStringList();
    // A name that is no UTF-8 (Latin-1 José) reads as the replacement
    // character; its bytes come before the check, percent-encoded.
    QTest::newRow("the file name's bytes")
        << kBom + kCheckedHeader + kTime + ",1,Jos\xef\xbf\xbd,Jos\xef\xbf\xbd.JPG,三等奖,,Jos%E9.JPG," + kCheck +
               "\r\n" + kTime + ",2,Jos\xef\xbf\xbd,Jos\xef\xbf\xbd.JPG,三等奖,,Jos%E8.JPG," + kCheck + "\r\n"
        << Winners{{"1", "Jos\ufffd", "Jos\ufffd.JPG", "三等奖", "", "bytes 4a6f73e92e4a5047"},
                   {"2", "Jos\ufffd", "Jos\ufffd.JPG", "三等奖", "", "bytes 4a6f73e82e4a5047"}}
        << QStringList();
    // With eight fields, the seventh holds the file name's bytes percent-encoded, so Jos%E9.JPG
    // gives the bytes 4a6f73e92e4a5047. Torn at "%E", the line is cut short like any other torn
    // field.
    QTest::newRow("torn in the file name's bytes")
        << kBom + kCheckedHeader + zhangWon + kTime + ",2,Jos\xef\xbf\xbd,Jos\xef\xbf\xbd.JPG,,,Jos%E" << zhang
        << QStringList{"line 3: cut short"};
}

// Runs Parse on each row's bytes. It checks the winners, the skip messages and that every winner's
// time came through as kTime, whatever the quoting or encoding.
void RecordReaderTest::parse() {
    QFETCH(QByteArray, bytes);
    QFETCH(Winners, winners);
    QFETCH(QStringList, skipped);
    const RecordReading reading = RecordReader::Parse(bytes);
    QCOMPARE(Listed(reading), winners);
    QCOMPARE(reading.skipped, skipped);
    for (const RecordedWinner& winner : reading.winners)
        QCOMPARE(winner.time, QString::fromLatin1(kTime));
}

// Each row holds lines for the six-column header and the count Standing should return for them.
void RecordReaderTest::standing_data() {
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("standing");

    const QByteArray zhang = kTime + ",1,张三,张三.JPG,三等奖,\r\n";
    const QByteArray zhangVoided = kTime + ",1,张三,张三.JPG,三等奖,作废\r\n";
    const QByteArray dora = kTime + ",2,Dora,Dora.JPG,三等奖,\r\n";
    QTest::newRow("wins only") << zhang + dora << 2;
    QTest::newRow("a void, then the redraw") << zhang + zhangVoided + dora << 1;
    // A second identical void takes the win back only once: Zhang is out and Dora counts, giving
    // 1.
    QTest::newRow("the same void twice") << zhang + zhangVoided + zhangVoided + dora << 1;
    // A void before its win takes nothing back, so both wins stand; only an earlier win can be
    // voided.
    QTest::newRow("a void before its win") << zhangVoided + zhang + dora << 2;
    // A void matches a win only when both the draw and the winner agree. A void of Zhang in draw
    // 2, or of Dora in draw 1, leaves Zhang's draw-1 win standing.
    QTest::newRow("a void of another draw") << zhang + kTime + ",2,张三,张三.JPG,三等奖,作废\r\n" << 1;
    QTest::newRow("a void of another photo") << zhang + kTime + ",1,Dora,Dora.JPG,三等奖,作废\r\n" << 1;
}

// What the question at a restart counts: a voided winner has not won.
void RecordReaderTest::standing() {
    QFETCH(QByteArray, lines);
    QFETCH(int, standing);
    // The mark and header are added here, so that rows hold only their lines.
    QCOMPARE(RecordReader::Parse(kBom + kPrizeHeader + lines).Standing(), standing);
}

// Rows: the bytes for winners.csv in the folder, or "pipe" for a FIFO; the fallback's bytes; the
// winners; the skip messages with both paths shortened; and the record each winner was taken from.
void RecordReaderTest::readTogether_data() {
    QTest::addColumn<QByteArray>("inFolder");  // "pipe": a FIFO in its place
    QTest::addColumn<QByteArray>("fallback");
    QTest::addColumn<Winners>("winners");
    QTest::addColumn<QStringList>("skipped");  // "folder: ..." or "fallback: ..."
    QTest::addColumn<QStringList>("from");     // each winner's record, "folder" or "fallback"

    const QByteArray start = kBom + kCheckedHeader;
    // Builds a checked line with an empty prize, the name as file name plus .JPG, and an optional
    // status. line(2, "Carl", "作废") is the void of Carl's draw-2 win.
    const auto line = [](int draw, const QByteArray& name, const QByteArray& status = {}) {
        return kTime + "," + QByteArray::number(draw) + "," + name + "," + name + ".JPG,," + status + "," + kCheck +
               "\r\n";
    };
    QTest::newRow("the folder's record only")
        << start + line(1, "Anna") + line(2, "Bob") << QByteArray() << Winners{{"1", "Anna", "Anna.JPG"}, {"2", "Bob", "Bob.JPG"}}
        << QStringList() << QStringList{"folder", "folder"};
    // The disk was full from the start: the folder's record never got a byte.
    QTest::newRow("winners.csv empty, every line in the fallback")
        << QByteArray() << start + line(1, "Anna") + line(2, "Bob")
        << Winners{{"1", "Anna", "Anna.JPG"}, {"2", "Bob", "Bob.JPG"}} << QStringList()
        << QStringList{"fallback", "fallback"};
    // Winners run on from the folder's record into the fallback: the folder's lines first, then
    // the fallback's.
    QTest::newRow("locked after the first winner")
        << start + line(1, "Anna") << start + line(2, "Bob") + line(3, "Carl")
        << Winners{{"1", "Anna", "Anna.JPG"}, {"2", "Bob", "Bob.JPG"}, {"3", "Carl", "Carl.JPG"}} << QStringList()
        << QStringList{"folder", "fallback", "fallback"};
    // The void was cut short in the folder, and written whole to the fallback.
    QTest::newRow("void torn in the folder, whole in the fallback")
        << start + line(1, "Anna") + line(2, "Carl") + kTime + ",2,Carl,Carl.JPG,,"
        << start + line(2, "Carl", "作废") + line(3, "Dora")
        << Winners{{"1", "Anna", "Anna.JPG"}, {"2", "Carl", "Carl.JPG"},
                   {"2", "Carl", "Carl.JPG", "", "作废", "voids"}, {"3", "Dora", "Dora.JPG"}}
        << QStringList{"folder: line 4: cut short"} << QStringList{"folder", "folder", "fallback", "fallback"};
    // Written whole to the folder, though the write seemed to fail there.
    QTest::newRow("a line both hold counts once")
        << start + line(1, "Anna") + line(2, "Bob") << start + line(2, "Bob") + line(3, "Carl")
        << Winners{{"1", "Anna", "Anna.JPG"}, {"2", "Bob", "Bob.JPG"}, {"3", "Carl", "Carl.JPG"}} << QStringList()
        << QStringList{"folder", "folder", "fallback"};
    // A FIFO in the folder's place is reported under its path as not a regular file, and the
    // fallback still gives Bob.
    QTest::newRow("the folder's record unreadable")
        << QByteArray("pipe") << start + line(2, "Bob") << Winners{{"2", "Bob", "Bob.JPG"}}
        << QStringList{"folder: file unreadable: not a regular file"} << QStringList{"fallback"};
}

// A restart reads the photo folder's record and its fallback as one record.
void RecordReaderTest::readTogether() {
    QFETCH(QByteArray, inFolder);
    QFETCH(QByteArray, fallback);
    QFETCH(Winners, winners);
    QFETCH(QStringList, skipped);
    QFETCH(QStringList, from);
    TestFolder folder;
    if (inFolder == "pipe")
        folder.Fifo("winners.csv");
    else
        folder.File("winners.csv", inFolder);
    const QByteArray folderPath = folder.Path() + "winners.csv";
    const QByteArray fallbackPath = folder.File("photos-2026-12-13-winners.csv", fallback);

    // Both paths are passed, folder first. Rows expect a line held whole by both records to count
    // once, and each winner's recordPath to name the file it came from.
    const RecordReading reading = RecordReader::ReadTogether({folderPath, fallbackPath});
    QCOMPARE(Listed(reading), winners);
    QStringList recordsOf;
    // Any recordPath that is neither given path maps to "?", so a wrong tag fails the comparison.
    for (const RecordedWinner& winner : reading.winners)
        recordsOf << (winner.recordPath == folderPath ? "folder" : winner.recordPath == fallbackPath ? "fallback" : "?");
    QCOMPARE(recordsOf, from);
    QStringList named = reading.skipped;
    named.replaceInStrings(QString::fromUtf8(folderPath), QStringLiteral("folder"));
    named.replaceInStrings(QString::fromUtf8(fallbackPath), QStringLiteral("fallback"));
    QCOMPARE(named, skipped);
}

// A round trip through WinnerRecord. Names with commas, quotes, line breaks and formula-like
// starts, a leading apostrophe, voided prizes and file names that are not UTF-8 must all read back
// as appended.
void RecordReaderTest::readsBackWhatTheProgramWrote() {
    TestFolder folder;
    WinnerRecord record(folder.Path());
    // The file name is passed as the GBK bytes of kGbkZhangSan while the name is UTF-8. It reads
    // back as text together with its raw bytes.
    QVERIFY(record.Append(1, "张三", "\xd5\xc5\xc8\xfd.JPG"));
    QVERIFY(record.Append(2, "Wang, \"Tiger\"", "Wang, \"Tiger\".JPG"));
    QVERIFY(record.Append(3, "a\r\nb\nc", "a.JPG"));
    QVERIFY(record.Append(4, "=HYPERLINK(\"x\")", "+1.JPG"));
    QVERIFY(record.Append(5, "'Anne", "\tx.JPG"));
    QVERIFY(record.Append(6, "Dora", "Dora.JPG", "三等奖"));
    QVERIFY(record.Append(6, "Dora", "Dora.JPG", "三等奖", WinnerRecord::kVoided));
    QVERIFY(record.Append(7, "Eve", "Eve.JPG", "-1, \"x\"", WinnerRecord::kVoided));
    // The name already holds U+FFFD and " #1" and reads back intact. The Latin-1 é in the file
    // name reads back as U+FFFD, with the bytes 4a6f73e92e4a5047 kept.
    QVERIFY(record.Append(8, "Jos\ufffd #1", "Jos\xe9.JPG"));

    const RecordReading reading = RecordReader::Read(record.Path()).Value();
    // A GBK file name is no UTF-8: its bytes are kept beside its text.
    QCOMPARE(Listed(reading), (Winners{{"1", "张三", "张三.JPG", "", "", "bytes d5c5c8fd2e4a5047"},
                                       {"2", "Wang, \"Tiger\"", "Wang, \"Tiger\".JPG"},
                                       {"3", "a\r\nb\nc", "a.JPG"},
                                       {"4", "=HYPERLINK(\"x\")", "+1.JPG"},
                                       {"5", "'Anne", "\tx.JPG"},
                                       {"6", "Dora", "Dora.JPG", "三等奖", ""},
                                       {"6", "Dora", "Dora.JPG", "三等奖", "作废", "voids"},
                                       {"7", "Eve", "Eve.JPG", "-1, \"x\"", "作废", "voids"},
                                       {"8", "Jos\ufffd #1", "Jos\ufffd.JPG", "", "", "bytes 4a6f73e92e4a5047"}}));
    QCOMPARE(reading.skipped, QStringList());
    // Times come from the clock at each Append, so each must parse as ISO 8601 and lie within a
    // minute of now.
    for (const RecordedWinner& winner : reading.winners) {
        const QDateTime when = QDateTime::fromString(winner.time, Qt::ISODate);
        QVERIFY2(when.isValid() && qAbs(when.secsTo(QDateTime::currentDateTime())) < 60, qPrintable(winner.time));
    }
}

// Reading a record whose last line is torn must leave the file exactly as it was: its bytes, and
// its modification time to the nanosecond.
void RecordReaderTest::readLeavesTheFileAlone() {
    TestFolder folder;
    const QByteArray bytes = kBom + kHeader + kTime + ",1,张三,张三.JPG\r\n" + kTime + ",2,Do";
    const QByteArray path = folder.File("winners.csv", bytes);
    // Access and modification time are set to one past instant with nonzero nanoseconds, so any
    // write or time change during the read would show in st_mtim.
    const timespec past[2] = {{1'700'000'000, 123'456'789}, {1'700'000'000, 123'456'789}};
    QCOMPARE(utimensat(AT_FDCWD, path.constData(), past, 0), 0);

    const RecordReading reading = RecordReader::Read(path).Value();
    QCOMPARE(Listed(reading), (Winners{{"1", "张三", "张三.JPG"}}));
    QCOMPARE(reading.skipped, QStringList{"line 3: cut short"});
    QCOMPARE(FileBytes(path), bytes);
    struct stat st;
    QCOMPARE(stat(path.constData(), &st), 0);
    QCOMPARE(st.st_mtim.tv_sec, past[1].tv_sec);
    QCOMPARE(st.st_mtim.tv_nsec, past[1].tv_nsec);
}

// A missing or empty record is no failure and reads as no winners. A directory or a FIFO in its
// place must fail with exactly "not a regular file".
void RecordReaderTest::readOfNoRecord_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("failure");  // empty: read as no winners
    QTest::newRow("missing") << "missing" << QString();
    QTest::newRow("empty") << "empty" << QString();
    QTest::newRow("a folder") << "folder" << "not a regular file";
    // Opening it for reading would wait for a writer for ever.
    QTest::newRow("a pipe with no writer") << "pipe" << "not a regular file";
}

void RecordReaderTest::readOfNoRecord() {
    QFETCH(QString, kind);
    QFETCH(QString, failure);
    TestFolder folder;
    // Each kind is made as winners.csv in a fresh folder; "missing" makes nothing.
    if (kind == "empty")
        folder.File("winners.csv");
    else if (kind == "folder")
        folder.Folder("winners.csv");
    else if (kind == "pipe")
        folder.Fifo("winners.csv");
    const Result<RecordReading> reading = RecordReader::Read(folder.Path() + "winners.csv");
    // The error text, or an empty string on success, is compared against one column, so it covers
    // both outcomes.
    QCOMPARE(reading.Ok() ? QString() : reading.Error().text, failure);
    if (reading.Ok()) {
        QVERIFY(reading.Value().winners.empty());
        QVERIFY(reading.Value().skipped.isEmpty());
    }
}

// SetAside's name is the record's base name, then the first winner's time as written with "_"
// between date and time and "-" inside the time. A "-2", "-3" and so on is added for each name
// already taken.
void RecordReaderTest::setAside_data() {
    QTest::addColumn<QByteArray>("recordName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArrayList>("taken");
    QTest::addColumn<QByteArray>("setAsideName");

    const QByteArray record = kBom + kHeader + kTime + ",1,张三,张三.JPG\r\n2026-12-13T21:00:00+08:00,2,Dora,Dora.JPG\r\n";
    QTest::newRow("named for its first draw") << QByteArray("winners.csv") << record << QByteArrayList()
                                              << QByteArray("winners-2026-12-13_20-15-03.csv");
    QTest::newRow("name taken") << QByteArray("winners.csv") << record
                                << QByteArrayList{"winners-2026-12-13_20-15-03.csv"}
                                << QByteArray("winners-2026-12-13_20-15-03-2.csv");
    QTest::newRow("two names taken") << QByteArray("winners.csv") << record
                                     << QByteArrayList{"winners-2026-12-13_20-15-03.csv",
                                                       "winners-2026-12-13_20-15-03-2.csv"}
                                     << QByteArray("winners-2026-12-13_20-15-03-3.csv");
    QTest::newRow("the state folder's record") << QByteArray("photos-2026-12-13-winners.csv") << record
                                               << QByteArrayList()
                                               << QByteArray("photos-2026-12-13-winners-2026-12-13_20-15-03.csv");
    // The offset in the time is not applied: -05:00 yields the same 20-15-03 as +08:00 does.
    QTest::newRow("the time as written, not as here")
        << QByteArray("winners.csv") << kHeader + "2026-12-13T20:15:03-05:00,1,Dora,Dora.JPG\r\n" << QByteArrayList()
        << QByteArray("winners-2026-12-13_20-15-03.csv");
    // A first line without a whole winner is passed over, and the name comes from Dora's time,
    // which equals kTime.
    QTest::newRow("first line unreadable") << QByteArray("winners.csv")
                                           << kHeader + "2026-12-12T09:00:00+08:00,1\r\n" + kTime + ",2,Dora,Dora.JPG\r\n"
                                           << QByteArrayList() << QByteArray("winners-2026-12-13_20-15-03.csv");
    // With no winner, the file's modification time is used in local time, which initTestCase set
    // to UTC. kModified gives 2023-11-14_22-13-20.
    QTest::newRow("no winner: modified time") << QByteArray("winners.csv") << kBom + kHeader << QByteArrayList()
                                              << QByteArray("winners-2023-11-14_22-13-20.csv");
    QTest::newRow("empty: modified time") << QByteArray("winners.csv") << QByteArray() << QByteArrayList()
                                          << QByteArray("winners-2023-11-14_22-13-20.csv");
}

// Each row's file gets modification time kModified before the taken names are made. SetAside must
// return the new path, carry the bytes over unchanged, leave nothing at the old path and leave
// every taken file as it was.
void RecordReaderTest::setAside() {
    QFETCH(QByteArray, recordName);
    QFETCH(QByteArray, content);
    QFETCH(QByteArrayList, taken);
    QFETCH(QByteArray, setAsideName);
    TestFolder folder;
    const QByteArray path = folder.File(recordName, content);
    const timespec modified[2] = {{kModified, 0}, {kModified, 0}};
    QCOMPARE(utimensat(AT_FDCWD, path.constData(), modified, 0), 0);
    for (const QByteArray& name : taken)
        folder.File(name, "taken");

    const Result<QByteArray> setAside = RecordArchive::SetAside(path);
    // QVERIFY2 prints the error text when SetAside fails; the conditional reads Error() only when
    // the result is not Ok.
    QVERIFY2(setAside.Ok(), qPrintable(setAside.Ok() ? QString() : setAside.Error().text));
    QCOMPARE(setAside.Value(), folder.Path() + setAsideName);
    QCOMPARE(FileBytes(folder.Path() + setAsideName), content);
    // access with F_OK returns -1 when nothing exists at the path.
    QCOMPARE(access(path.constData(), F_OK), -1);
    for (const QByteArray& name : taken)
        QCOMPARE(FileBytes(folder.Path() + name), QByteArray("taken"));
    // Never a candidate of the draw.
    QVERIFY(!FolderListing::IsPhotoName(setAsideName));
}

void RecordReaderTest::setAsideOfNoRecord_data() {
    QTest::addColumn<bool>("folderInPlace");
    QTest::newRow("missing") << false;
    QTest::newRow("a folder in its place") << true;
}

// Setting aside a record that is missing or is a directory must fail with a nonempty message. The
// folder's entries must stay as they were: none, or only the winners.csv directory.
void RecordReaderTest::setAsideOfNoRecord() {
    QFETCH(bool, folderInPlace);
    TestFolder folder;
    if (folderInPlace)
        folder.Folder("winners.csv");
    const Result<QByteArray> setAside = RecordArchive::SetAside(folder.Path() + "winners.csv");
    QVERIFY(!setAside.Ok());
    QVERIFY(!setAside.Error().text.isEmpty());
    QCOMPARE(QDir(QFile::decodeName(folder.Path())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             folderInPlace ? QStringList{"winners.csv"} : QStringList());
}

// QTEST_GUILESS_MAIN builds a main that runs the test class under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(RecordReaderTest)
#include "tst_recordreader.moc"
