// The winners on disk: winners.csv in the photo folder, the state folder
// when the photo folder takes no writing, and what a CSV reader makes of it.

#include "TestFolder.h"
#include "draw/RecordReader.h"
#include "draw/WinnerRecord.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>

using Rows = QList<QStringList>;

// Before each test, init gives it an empty state folder of its own, so a fallback record written
// by one test is never found by another.
class WinnersTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void twoDrawsAppendTwoLinesInOrder();
    void existingFileIsAppendedTo_data();
    void existingFileIsAppendedTo();
    void appendKeepsTheFilesEncodingAndLineEnds_data();
    void appendKeepsTheFilesEncodingAndLineEnds();
    void prizeAndStatusAppended_data();
    void prizeAndStatusAppended();
    void fallsBackToTheStateFolder_data();
    void fallsBackToTheStateFolder();
    void anotherFolderOfTheSameNameKeepsItsOwnFallback();
    void failingBothPlacesSaysSoInOneLine();
    void fieldsSurviveACsvReader_data();
    void fieldsSurviveACsvReader();
    void timestampCarriesTheOffset_data();
    void timestampCarriesTheOffset();
    void drawsOnManyThreadsKeepTheirLinesWhole();

private:
    // Optional so that init can replace it for each test; emplace first destroys the previous
    // temporary directory and its contents.
    std::optional<QTemporaryDir> stateHome;
};

namespace {

// The UTF-8 byte-order mark. Records rejects any file that does not start with it, and a new
// record must begin with it.
const QByteArray kBom = "\xEF\xBB\xBF";
// The seven columns of a new record's header. A record begun under the older four-column header
// keeps that header, as existingFileIsAppendedTo checks.
const QStringList kHeader = {QStringLiteral("时间"), QStringLiteral("轮次"), QStringLiteral("姓名"),
                             QStringLiteral("文件名"), QStringLiteral("奖项"), QStringLiteral("状态"),
                             QStringLiteral("校验")};

// line, an appended line after its time as a table gives it, with the
// check that ends a line written for fields before its line end.
QByteArray WithCheck(const QByteArray& line, const QStringList& fields) {
    // The line end is two bytes for CRLF, otherwise one for a lone LF or CR. Example:
    // ",9,a,a.JPG,,\r\n" becomes ",9,a,a.JPG,,," + check + "\r\n".
    const qsizetype end = line.endsWith("\r\n") ? 2 : 1;
    return line.chopped(end) + ',' + WinnerRecord::CheckOf(fields).toLatin1() + line.right(end);
}

// A strict RFC 4180 reader: a quote may only open a field or, doubled,
// stand for itself inside a quoted one. Nothing on any fault.
std::optional<Rows> ReadCsv(const QString& text) {
    Rows rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool closed = false;  // a quoted field has ended: only , or a line break may follow
    // Walks the text one character at a time; quoted stays true while inside a quoted field.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside quotes, every character other than a quote is kept, commas and line breaks
        // included. A doubled quote adds one quote and skips the second; a single quote closes the
        // field.
        if (quoted) {
            if (c != u'"')
                field += c;
            else if (i + 1 < text.size() && text[i + 1] == u'"')
                field += text[++i];
            else
                quoted = false, closed = true;
        } else if (c == u',') {
            row << field;
            field.clear();
            closed = false;
        } else if (c == u'\r' || c == u'\n') {
            // Outside quotes only CRLF or a lone LF ends a line; a CR without a following LF makes
            // the whole text invalid.
            if (c == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n'))
                return std::nullopt;  // a bare CR outside quotes
            // Steps over the LF of a CRLF pair so that it does not end a second, empty line.
            i += c == u'\r';
            row << field;
            rows << row;
            row.clear();
            field.clear();
            closed = false;
        } else if (closed || (c == u'"' && !field.isEmpty())) {
            return std::nullopt;
        } else if (c == u'"') {
            quoted = true;
        } else {
            field += c;
        }
    }
    // The text must end with a line break. Empty text passes all three checks and gives zero rows.
    // Example: "\"a\"\"b\",c\r\n" gives one row {a"b, c}.
    if (quoted || !row.isEmpty() || !field.isEmpty())
        return std::nullopt;  // the last line must end
    return rows;
}

// The record at path as a spreadsheet program reads it: a byte-order mark,
// UTF-8, CSV.
Rows Records(const QByteArray& path) {
    // Every failure returns no rows: a file that will not open, a missing mark, bad UTF-8 or
    // invalid CSV. The callers' size and emptiness checks then fail.
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith(kBom))
        return {};
    // Stateless, so the rest of the file is decoded in one call and hasError covers every invalid
    // sequence in it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes.mid(kBom.size()));
    if (utf8.hasError())
        return {};
    return ReadCsv(text).value_or(Rows{});
}

QByteArray FallbackPath(const TestFolder& folder) {
    // The fallback path depends on the date, so the test computes it for today, as the record does
    // when it chooses one.
    return WinnerRecord::FallbackPath(folder.Path(), QDate::currentDate());
}

// Takes write access to path away from this thread while it lives: its
// mode loses every write bit and, for root, who writes anywhere otherwise,
// the thread's effective capabilities lose CAP_DAC_OVERRIDE.
class WithoutWriteAccess {
public:
    explicit WithoutWriteAccess(const QByteArray& path) : path(path) {
        struct stat st;
        // The mode is saved before the change so that the destructor restores exactly these bits;
        // the 07777 mask also keeps the set-id and sticky bits.
        stat(path.constData(), &st);
        mode = st.st_mode & 07777;
        // Clears the write bits for owner, group and others.
        chmod(path.constData(), mode & ~0222);
        // Without this step, a thread running as root would still write through the cleared bits.
        SetOverride(false);
    }
    // Restores in reverse order: first the capability, then the mode.
    ~WithoutWriteAccess() {
        SetOverride(true);
        chmod(path.constData(), mode);
    }

private:
    static void SetOverride(bool on) {
        // Linux capabilities belong to each thread, so only the calling thread changes and other
        // threads keep theirs.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};  // 0: this thread
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        if (syscall(SYS_capget, &header, data) != 0)
            return;
        auto& word = data[CAP_TO_INDEX(CAP_DAC_OVERRIDE)];
        // A thread without CAP_DAC_OVERRIDE in its permitted set has nothing to drop or raise, so
        // there the mode bits alone take write access away.
        if (!(word.permitted & CAP_TO_MASK(CAP_DAC_OVERRIDE)))
            return;
        // Only the effective bit changes. The permitted set keeps the capability, so the
        // destructor can raise it again.
        word.effective = on ? word.effective | CAP_TO_MASK(CAP_DAC_OVERRIDE) : word.effective & ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
        syscall(SYS_capset, &header, data);
    }

    QByteArray path;
    mode_t mode = 0;
};

// Row 0 is the header and column 2 is the name; value() gives an empty string for a row too short
// to have one.
QStringList Names(const Rows& rows) {
    QStringList names;
    for (const QStringList& row : rows.mid(1))
        names << row.value(2);
    return names;
}

}  // namespace

void WinnersTest::init() {
    // Each test its own state folder, not there yet: the record creates it.
    stateHome.emplace();
    // Points at a state subfolder that does not exist yet, so fallsBackToTheStateFolder can check
    // that the record creates it, and its child, with mode 0700.
    qputenv("XDG_STATE_HOME", QFile::encodeName(stateHome->filePath(QStringLiteral("state"))));
}

void WinnersTest::twoDrawsAppendTwoLinesInOrder() {
    TestFolder folder;
    WinnerRecord record(folder.Path());
    // No file is chosen until the first append.
    QVERIFY(record.Path().isEmpty());
    QVERIFY(record.Append(1, QStringLiteral("甲"), "甲.JPG"));
    QVERIFY(record.Append(2, QStringLiteral("Dora"), "Dora.JPG"));

    QCOMPARE(record.Path(), folder.Path() + "winners.csv");
    const Rows rows = Records(record.Path());
    // The header plus one line for each draw.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0], kHeader);
    const QStringList first = {"1", QStringLiteral("甲"), QStringLiteral("甲.JPG"), "", ""};
    const QStringList second = {"2", "Dora", "Dora.JPG", "", ""};
    // mid(1) drops the time column, which changes from run to run and is checked below. CheckOf
    // covers the five remaining fields: round, name, file name, prize and status.
    QCOMPARE(rows[1].mid(1), first + QStringList{WinnerRecord::CheckOf(first)});
    QCOMPARE(rows[2].mid(1), second + QStringList{WinnerRecord::CheckOf(second)});
    // Local time to the second, with its offset even where that is zero.
    const QRegularExpression local(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"));
    for (const QStringList& row : rows.mid(1)) {
        QVERIFY2(local.match(row[0]).hasMatch(), qPrintable(row[0]));
        const QDateTime when = QDateTime::fromString(row[0], Qt::ISODate);
        // Each time must be within a minute of now, which catches a wrong offset or a UTC time
        // written as local.
        QVERIFY(qAbs(when.secsTo(QDateTime::currentDateTime())) < 60);
    }
}

void WinnersTest::existingFileIsAppendedTo_data() {
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<QStringList>("names");
    const QByteArray header = kBom + "时间,轮次,姓名,文件名\r\n";
    // Written before prizes: the header of four stays as it is.
    QTest::newRow("with a header and a line") << header + "2026-12-12T20:00:00+08:00,1,Old,Old.JPG\r\n"
                                              << QStringList({"Old", "New"});
    // The appender must begin with a line break. Otherwise the old line's file name would run
    // straight into the new line's time.
    QTest::newRow("last line left open by an edit") << header + "2026-12-12T20:00:00+08:00,1,Old,Old.JPG"
                                                    << QStringList({"Old", "New"});
    // An existing but empty file gets the full seven-column header, as a new file would.
    QTest::newRow("empty: gets its header") << QByteArray() << QStringList({"New"});
}

void WinnersTest::existingFileIsAppendedTo() {
    QFETCH(QByteArray, existing);
    QFETCH(QStringList, names);
    TestFolder folder;
    const QByteArray path = folder.File("winners.csv", existing);
    WinnerRecord record(folder.Path());
    QVERIFY(record.Append(2, "New", "New.JPG"));

    QFile file(QFile::decodeName(path));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Checked before parsing: the new line goes after the old bytes, which must still be intact.
    QVERIFY(file.readAll().startsWith(existing));  // never truncated
    const Rows rows = Records(path);
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows[0], existing.isEmpty() ? kHeader : kHeader.mid(0, 4));
    QCOMPARE(Names(rows), names);
}

void WinnersTest::appendKeepsTheFilesEncodingAndLineEnds_data() {
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<QString>("name");
    // What goes after the existing bytes, around the line's time.
    QTest::addColumn<QByteArray>("beforeTime");
    QTest::addColumn<QByteArray>("afterTime");
    QTest::addColumn<QStringList>("names");  // read back from the whole file

    const QByteArray header = "时间,轮次,姓名,文件名";
    const QByteArray oldLine = "2026-12-12T20:00:00+08:00,1,Old,Old.JPG";
    // Saved by a spreadsheet program on a Chinese desktop: GBK, LF, quoted.
    const QByteArray gbkHeader = "\"\xca\xb1\xbc\xe4\",\"\xc2\xd6\xb4\xce\",\"\xd0\xd5\xc3\xfb\",\"\xce\xc4\xbc\xfe\xc3\xfb\"";
    const QByteArray gbkZhangWei = "\xd5\xc5\xce\xb0";  // 张伟
    const QByteArray gbkLine = "\"2026-12-12T20:00:00+08:00\",1,\"" + gbkZhangWei + "\",\"" + gbkZhangWei + ".JPG\"";

    // Each row gives the existing file and the exact bytes that must follow the new time, for
    // round 9 with the name shown.
    QTest::newRow("UTF-8, byte-order mark, CRLF")
        << kBom + header + "\r\n" + oldLine + "\r\n" << "李娜" << QByteArray() << QByteArray(",9,李娜,李娜.JPG,,\r\n")
        << QStringList{"Old", "李娜"};
    QTest::newRow("UTF-8, no byte-order mark, LF")
        << header + "\n" + oldLine + "\n" << "李娜" << QByteArray() << QByteArray(",9,李娜,李娜.JPG,,\n")
        << QStringList{"Old", "李娜"};
    QTest::newRow("UTF-8, lone CR") << header + "\r" + oldLine + "\r" << "李娜" << QByteArray()
                                    << QByteArray(",9,李娜,李娜.JPG,,\r") << QStringList{"Old", "李娜"};
    QTest::newRow("GBK, LF") << gbkHeader + "\n" + gbkLine + "\n" << "李娜" << QByteArray()
                             << QByteArray(",9,\xc0\xee\xc4\xc8,\xc0\xee\xc4\xc8.JPG,,\n") << QStringList{"张伟", "李娜"};
    QTest::newRow("GBK, CRLF") << gbkHeader + "\r\n" + gbkLine + "\r\n" << "李娜" << QByteArray()
                               << QByteArray(",9,\xc0\xee\xc4\xc8,\xc0\xee\xc4\xc8.JPG,,\r\n") << QStringList{"张伟", "李娜"};
    // 𠮷 is not in GBK: GB18030 writes it in four bytes.
    QTest::newRow("GBK, a name outside GBK")
        << gbkHeader + "\n" + gbkLine + "\n" << "吉𠮷" << QByteArray()
        << QByteArray(",9,\xbc\xaa\x95\x34\xb2\x35,\xbc\xaa\x95\x34\xb2\x35.JPG,,\n") << QStringList{"张伟", "吉𠮷"};
    // The only row whose new line is preceded by something: a line break in the file's own LF
    // style, which closes the open last line.
    QTest::newRow("GBK, last line left open") << gbkHeader + "\n" + gbkLine << "李娜" << QByteArray("\n")
                                              << QByteArray(",9,\xc0\xee\xc4\xc8,\xc0\xee\xc4\xc8.JPG,,\n")
                                              << QStringList{"张伟", "李娜"};
    // With the header removed, the first line that is not plain ASCII decides.
    QTest::newRow("GBK, header removed, ASCII lines first")
        << oldLine + "\n" + gbkLine + "\n" << "李娜" << QByteArray()
        << QByteArray(",9,\xc0\xee\xc4\xc8,\xc0\xee\xc4\xc8.JPG,,\n") << QStringList{"Old", "张伟", "李娜"};
    // Read as Latin-1 and saved as UTF-8: still UTF-8, and the program's own
    // line is not doubled again.
    QTest::newRow("UTF-8 read as Latin-1 and saved")
        << QByteArray("\"\xc3\xa5\xc2\xbc\xc2\xa0\xc3\xa4\xc2\xbc\xc5\xb8\"\n") + "\"2026-12-12T20:00:00+08:00\",1,"
               "\"\xc3\xa5\xc2\xbc\xc2\xa0\xc3\xa4\xc2\xbc\xc5\xb8\",\"\xc3\xa5\xc2\xbc\xc2\xa0\xc3\xa4\xc2\xbc\xc5\xb8.JPG\"\n"
        << "李娜" << QByteArray() << QByteArray(",9,李娜,李娜.JPG,,\n") << QStringList{"张伟", "李娜"};
}

void WinnersTest::appendKeepsTheFilesEncodingAndLineEnds() {
    QFETCH(QByteArray, existing);
    QFETCH(QString, name);
    QFETCH(QByteArray, beforeTime);
    QFETCH(QByteArray, afterTime);
    QFETCH(QStringList, names);
    TestFolder folder;
    const QByteArray path = folder.File("winners.csv", existing);
    WinnerRecord record(folder.Path());
    // The file name is passed as UTF-8 bytes. The GBK rows show the record converting it to the
    // file's encoding.
    QVERIFY(record.Append(9, name, (name + ".JPG").toUtf8()));

    QFile file(QFile::decodeName(path));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith(existing));  // the header and every line as they were
    const QByteArray appended = bytes.mid(existing.size());
    // The time with its offset is 25 characters; sizeof also counts the terminating null, hence
    // the minus one. Only the length of the time is skipped here, not its value.
    constexpr qsizetype kTimeLength = sizeof "2026-12-13T20:15:03+08:00" - 1;
    QCOMPARE(appended.left(beforeTime.size()), beforeTime);
    // Everything after the time must match byte for byte, including the trailing check and the
    // kind of line end.
    QCOMPARE(appended.mid(beforeTime.size() + kTimeLength), WithCheck(afterTime, {"9", name, name + ".JPG", "", ""}));

    // Parse must understand every line, the old ones in their own encoding and the new one, so
    // nothing is skipped and the names come back in file order.
    const RecordReading reading = RecordReader::Parse(bytes);
    QCOMPARE(reading.skipped, QStringList());
    QStringList read;
    for (const RecordedWinner& winner : reading.winners)
        read << winner.name;
    QCOMPARE(read, names);
}

void WinnersTest::prizeAndStatusAppended_data() {
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<QString>("prize");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QByteArray>("afterTime");  // the appended line after its time
    // A UTF-8 record with the older four-column header.
    const QByteArray oldRecord = kBom + "时间,轮次,姓名,文件名\r\n2026-12-12T20:00:00+08:00,1,Old,Old.JPG\r\n";
    // Saved by a spreadsheet program on a Chinese desktop: GBK, LF.
    const QByteArray gbkRecord = "\xca\xb1\xbc\xe4,\xc2\xd6\xb4\xce,\xd0\xd5\xc3\xfb,\xce\xc4\xbc\xfe\xc3\xfb\n"
                                 "2026-12-12T20:00:00+08:00,1,\xd5\xc5\xce\xb0,\xd5\xc5\xce\xb0.JPG\n";
    // kVoided is the status text that marks a void.
    const QString voided = QString::fromUtf8(WinnerRecord::kVoided);
    QTest::newRow("a win, new record") << QByteArray() << "三等奖" << QString()
                                      << QByteArray(",9,李娜,李娜.JPG,三等奖,\r\n");
    QTest::newRow("a void, new record") << QByteArray() << "三等奖" << voided
                                       << QByteArray(",9,李娜,李娜.JPG,三等奖,作废\r\n");
    QTest::newRow("a void without a plan") << QByteArray() << QString() << voided
                                          << QByteArray(",9,李娜,李娜.JPG,,作废\r\n");
    QTest::newRow("under the header of four") << oldRecord << "三等奖" << voided
                                             << QByteArray(",9,李娜,李娜.JPG,三等奖,作废\r\n");
    QTest::newRow("GBK record") << gbkRecord << "三等奖" << voided
                                << QByteArray(",9,\xc0\xee\xc4\xc8,\xc0\xee\xc4\xc8.JPG,\xc8\xfd\xb5\xc8\xbd\xb1,"
                                              "\xd7\xf7\xb7\xcf\n");
    // A comma or quote forces the field into quotes, with each inner quote doubled.
    QTest::newRow("prize with comma and quote") << QByteArray() << "Prize \"A\", B" << QString()
                                               << QByteArray(",9,李娜,李娜.JPG,\"Prize \"\"A\"\", B\",\r\n");
    // A leading '=' gets an apostrophe so that a spreadsheet shows the text instead of evaluating
    // it.
    QTest::newRow("prize that starts a formula") << QByteArray() << "=1+2" << QString()
                                                << QByteArray(",9,李娜,李娜.JPG,'=1+2,\r\n");
}

// The prize and the status go at the line's end, in the record's own
// encoding, and an existing record is appended to, never rewritten; what
// is appended reads back.
void WinnersTest::prizeAndStatusAppended() {
    QFETCH(QByteArray, existing);
    QFETCH(QString, prize);
    QFETCH(QString, status);
    QFETCH(QByteArray, afterTime);
    TestFolder folder;
    if (!existing.isEmpty())
        folder.File("winners.csv", existing);
    WinnerRecord record(folder.Path());
    QVERIFY(record.Append(9, QStringLiteral("李娜"), QStringLiteral("李娜.JPG").toUtf8(), prize, status));

    QFile file(QFile::decodeName(record.Path()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // With no existing file, the record starts with the mark, the header and CRLF; otherwise the
    // existing bytes must stay as they were.
    const QByteArray before = existing.isEmpty() ? kBom + QByteArray(WinnerRecord::kHeader) + "\r\n" : existing;
    QVERIFY(bytes.startsWith(before));
    constexpr qsizetype kTimeLength = sizeof "2026-12-13T20:15:03+08:00" - 1;
    QCOMPARE(bytes.mid(before.size() + kTimeLength),
             WithCheck(afterTime, {"9", QStringLiteral("李娜"), QStringLiteral("李娜.JPG"), prize, status}));

    const RecordReading reading = RecordReader::Parse(bytes);
    QCOMPARE(reading.skipped, QStringList());
    QVERIFY(!reading.winners.empty());
    const RecordedWinner& last = reading.winners.back();
    QCOMPARE(last.name, QStringLiteral("李娜"));
    QCOMPARE(last.prize, prize);
    QCOMPARE(last.status, status);
    // Voids() is true exactly when a status was written.
    QCOMPARE(last.Voids(), !status.isEmpty());
}

void WinnersTest::fallsBackToTheStateFolder_data() {
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("read-only folder") << "read-only folder";
    QTest::newRow("read-only winners.csv") << "read-only winners.csv";
    QTest::newRow("winners.csv is a folder") << "winners.csv is a folder";
    // Opening it for writing would wait for a reader for ever.
    QTest::newRow("winners.csv is a pipe with no reader") << "winners.csv is a pipe";
}

void WinnersTest::fallsBackToTheStateFolder() {
    QFETCH(QString, obstacle);
    TestFolder folder;
    // Optional so that only the two read-only obstacles take write access away, and reset can give
    // it back in the middle of the test.
    std::optional<WithoutWriteAccess> readOnly;
    if (obstacle == "read-only folder") {
        readOnly.emplace(folder.Path());
    } else if (obstacle == "read-only winners.csv") {
        readOnly.emplace(folder.File("winners.csv"));
    } else if (obstacle == "winners.csv is a folder") {
        folder.Folder("winners.csv");
    } else {
        folder.Fifo("winners.csv");
    }
    // If the probe open succeeded, the process could still write there, for instance as root with
    // the capability still held, and the fallback path would not be tested.
    if (readOnly) {
        // Make sure the obstacle holds here, whoever runs the test.
        const QByteArray probe = obstacle == "read-only folder" ? folder.Path() + "probe" : folder.Path() + "winners.csv";
        // O_CREAT makes the read-only folder case probe a new name inside the folder.
        const int fd = open(probe.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        QVERIFY2(fd < 0, "could not take write access away");
    }

    WinnerRecord record(folder.Path());
    QVERIFY(record.Append(1, QStringLiteral("甲"), "甲.JPG"));
    // Write access comes back before the second draw, yet that draw must still go to the fallback.
    readOnly.reset();
    // Writable again, but one evening stays in one record.
    QVERIFY(record.Append(2, QStringLiteral("乙"), "乙.JPG"));

    const QByteArray fallback = FallbackPath(folder);
    QCOMPARE(record.Path(), fallback);
    QCOMPARE(Names(Records(fallback)), QStringList({QStringLiteral("甲"), QStringLiteral("乙")}));
    const QFileInfo inPhotoFolder(QFile::decodeName(folder.Path() + "winners.csv"));
    // The photo folder holds no winners: either nothing at winners.csv, an empty file left from
    // the read-only case, or the folder or pipe.
    QVERIFY(!inPhotoFolder.isFile() || inPhotoFolder.size() == 0);
    // A restart finds both, the folder's first, and goes on in the fallback.
    std::vector<QByteArray> existing;
    // Whatever is at winners.csv, even an empty file, a folder or a pipe, is listed before the
    // fallback.
    if (inPhotoFolder.exists())
        existing.push_back(folder.Path() + "winners.csv");
    existing.push_back(fallback);
    QCOMPARE(WinnerRecord::Existing(folder.Path()), existing);
    // Reading both together yields the two draws written to the fallback.
    const RecordReading reading = RecordReader::ReadTogether(existing);
    QCOMPARE(int(reading.winners.size()), 2);
    // Once winners have been found in the fallback, later draws continue there.
    QCOMPARE(WinnerRecord::GoesOnIn(folder.Path(), reading.winners), fallback);
    // Both levels of the state folder were created by the record, each with access for its owner
    // only.
    for (const QString& created : {QStringLiteral("state"), QStringLiteral("state/photo-raffle")}) {
        struct stat st;
        QCOMPARE(stat(QFile::encodeName(stateHome->filePath(created)).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
    }
}

// Every party's folder may be called "photos": a restart on one never takes
// another's winners for its own, also where it has a record of its own.
void WinnersTest::anotherFolderOfTheSameNameKeepsItsOwnFallback() {
    TestFolder lastYear;
    TestFolder thisYear;
    for (const TestFolder* parent : {&lastYear, &thisYear})
        parent->Folder("photos");
    const QByteArray lastYearsPhotos = lastYear.Path() + "photos/";
    const QByteArray thisYearsPhotos = thisYear.Path() + "photos/";
    {
        // Scoped so that last year's folder is writable again before this year's checks; its only
        // record stays the fallback.
        const WithoutWriteAccess readOnly(lastYearsPhotos);
        WinnerRecord record(lastYearsPhotos);
        QVERIFY(record.Append(1, QStringLiteral("甲"), "甲.JPG"));
        QVERIFY(WinnerRecord::IsFallback(record.Path()));
    }
    // This year's folder has the same name but must not pick up last year's fallback.
    QCOMPARE(WinnerRecord::Existing(thisYearsPhotos), std::vector<QByteArray>{});
    WinnerRecord record(thisYearsPhotos);
    QVERIFY(record.Append(1, QStringLiteral("乙"), "乙.JPG"));
    // Once the folder has its own winners.csv, that file is all Existing reports for it.
    QCOMPARE(WinnerRecord::Existing(thisYearsPhotos), std::vector<QByteArray>{thisYearsPhotos + "winners.csv"});
    QCOMPARE(WinnerRecord::Existing(lastYearsPhotos),
             std::vector<QByteArray>{WinnerRecord::FallbackPath(lastYearsPhotos, QDate::currentDate())});
}

void WinnersTest::failingBothPlacesSaysSoInOneLine() {
    TestFolder folder;
    // A folder named winners.csv blocks the record in the photo folder.
    folder.Folder("winners.csv");
    // A file where the state folder should be: no folder can be made in it.
    const QByteArray blocked = folder.File("state");
    // No folder can be made under a regular file, so the fallback fails as well.
    qputenv("XDG_STATE_HOME", blocked);

    WinnerRecord record(folder.Path());
    const Result<WinnerRecord::Written> first = record.Append(1, QStringLiteral("甲\n乙"), "甲.JPG");
    const Result<WinnerRecord::Written> second = record.Append(2, "Dora", "Dora.JPG");
    QVERIFY(!first.Ok());
    QVERIFY(!second.Ok());
    // Failed appends leave the record without a path.
    QVERIFY(record.Path().isEmpty());
    // Both places and why, on one line: no name, which may hold line breaks.
    for (const Result<WinnerRecord::Written>* failed : {&first, &second}) {
        // The error must name the photo folder's winners.csv and the fallback folder, and stay on
        // one line even though the first name holds a line break.
        const QByteArray text = failed->Error().text.toUtf8();
        QVERIFY2(text.contains(folder.Path() + "winners.csv") && text.contains(blocked + "/photo-raffle/"),
                 text.constData());
        QVERIFY(!text.contains('\n'));
    }
}

// A field starting with =, +, -, @, a tab or a CR gets an apostrophe in front; the same characters
// later in a field stay as they are. Commas, quotes and line breaks come back whole through
// quoting.
void WinnersTest::fieldsSurviveACsvReader_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("fileName");
    QTest::addColumn<QString>("readName");
    QTest::addColumn<QString>("readFileName");
    QTest::newRow("comma and quote") << "Wang, \"Tiger\"" << QByteArray("Wang, \"Tiger\".JPG") << "Wang, \"Tiger\""
                                     << "Wang, \"Tiger\".JPG";
    // The file name bytes are not UTF-8; readFileName is the text the record must write for them.
    QTest::newRow("GBK file name") << QStringLiteral("张三") << QByteArray("\xd5\xc5\xc8\xfd.JPG") << QStringLiteral("张三")
                                   << QStringLiteral("张三.JPG");
    QTest::newRow("line breaks") << "a\r\nb\nc" << QByteArray("a.JPG") << "a\r\nb\nc" << "a.JPG";
    QTest::newRow("formula") << "=HYPERLINK(\"http://x\")" << QByteArray("=1+2.JPG") << "'=HYPERLINK(\"http://x\")"
                             << "'=1+2.JPG";
    QTest::newRow("plus") << "+1" << QByteArray("+1.JPG") << "'+1" << "'+1.JPG";
    QTest::newRow("minus") << "-1" << QByteArray("-1.JPG") << "'-1" << "'-1.JPG";
    QTest::newRow("at") << "@SUM(A1)" << QByteArray("@x.JPG") << "'@SUM(A1)" << "'@x.JPG";
    QTest::newRow("tab") << "\tx" << QByteArray("\tx.JPG") << "'\tx" << "'\tx.JPG";
    QTest::newRow("carriage return") << "\rx" << QByteArray("\rx.JPG") << "'\rx" << "'\rx.JPG";
    QTest::newRow("signs inside a name stay") << "Anne-Marie=1" << QByteArray("Anne-Marie.JPG") << "Anne-Marie=1"
                                              << "Anne-Marie.JPG";
}

void WinnersTest::fieldsSurviveACsvReader() {
    QFETCH(QString, name);
    QFETCH(QByteArray, fileName);
    QFETCH(QString, readName);
    QFETCH(QString, readFileName);
    TestFolder folder;
    WinnerRecord record(folder.Path());
    QVERIFY(record.Append(7, name, fileName));
    const Rows rows = Records(record.Path());
    // The header plus the single line.
    QCOMPARE(rows.size(), 2);
    // mid(1, 5) skips the time and stops before the check.
    QCOMPARE(rows[1].mid(1, 5), QStringList({"7", readName, readFileName, "", ""}));
    // Only the form of the check is tested here, since other tests compare it with CheckOf of
    // known fields.
    QVERIFY(WinnerRecord::IsCheck(rows[1].last().toLatin1()));
}

void WinnersTest::timestampCarriesTheOffset_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("text");
    QTest::newRow("Beijing") << 8 * 3600 << "2026-12-12T23:59:01+08:00";
    QTest::newRow("UTC, not Z") << 0 << "2026-12-12T23:59:01+00:00";
    QTest::newRow("west of Greenwich") << -5 * 3600 << "2026-12-12T23:59:01-05:00";
    QTest::newRow("half hour east") << 5 * 3600 + 1800 << "2026-12-12T23:59:01+05:30";
    QTest::newRow("half hour west") << -(3 * 3600 + 1800) << "2026-12-12T23:59:01-03:30";
}

void WinnersTest::timestampCarriesTheOffset() {
    QFETCH(int, offset);
    QFETCH(QString, text);
    // The 999 milliseconds must be dropped, not rounded; rounding would give 23:59:02.
    const QDateTime time(QDate(2026, 12, 12), QTime(23, 59, 1, 999), QTimeZone(offset));
    // A zero offset is written as +00:00, not as Z, matching the pattern
    // twoDrawsAppendTwoLinesInOrder requires.
    QCOMPARE(WinnerRecord::Timestamp(time), text);
}

void WinnersTest::drawsOnManyThreadsKeepTheirLinesWhole() {
    // Appenders side by side on one file, each a record of its own, as two
    // raffles started on one folder would be.
    TestFolder folder;
    // Begun already: two appenders to a new file would each write its header.
    folder.File("winners.csv", kBom + "时间,轮次,姓名,文件名\r\n");
    // 4 × 25 = 100 appends. The round t * 25 + d + 1 runs from 1 (t = 0, d = 0) to 100 (t = 3, d =
    // 24) with none repeated.
    constexpr int kThreads = 4;
    constexpr int kDraws = 25;
    std::atomic<int> failed = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Captures folder by reference; every thread is joined below before folder goes out of
        // scope.
        threads.emplace_back([&folder, &failed, t] {
            WinnerRecord record(folder.Path());
            for (int d = 0; d < kDraws; ++d) {
                // The comma and quotes force every name into quotes, so a line cut into or mixed
                // with another would fail Records' strict parse.
                const QString name = QStringLiteral("王%1-%2, \"x\"").arg(t).arg(d);
                // Every append whose Ok() is false adds one; the atomic lets all threads add to
                // the same count.
                failed += !record.Append(t * kDraws + d + 1, name, name.toUtf8() + ".JPG").Ok();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    QCOMPARE(failed.load(), 0);
    // Any mixing that splits a line makes this return no rows, and the size check then fails.
    const Rows rows = Records(folder.Path() + "winners.csv");
    QCOMPARE(rows.size(), 1 + kThreads * kDraws);
    QSet<QString> names;
    for (const QStringList& row : rows.mid(1)) {
        // Seven fields: time, round, name, file name, prize, status, check.
        QCOMPARE(row.size(), 7);
        // The file name must be the name from the same append, so no line mixes fields from two
        // draws.
        QCOMPARE(row[3], row[2] + ".JPG");
        names.insert(row[2]);
    }
    // 100 distinct names: no append was lost or written twice.
    QCOMPARE(names.size(), kThreads * kDraws);
}

// A main without a GUI application, since this test builds no widgets.
QTEST_GUILESS_MAIN(WinnersTest)
#include "tst_winners.moc"
