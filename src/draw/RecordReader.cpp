#include "RecordReader.h"

#include "WinnerRecord.h"
#include "desktop/FileDescriptor.h"
#include "desktop/Gb18030.h"

#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// A stray quote makes a quoted field run to the end of the file, and reading
// goes back to the line after the quote's. After this many, quoted fields
// end at the line's end, so that a file full of stray quotes is read in a
// few passes, not one pass per line.
constexpr int kRewindsAtMost = 8;

enum class Fault { None, CutShort, OpenQuote };

enum class Encoding { Utf8, Gb18030 };

// One record of the file, its fields as bytes with the quoting undone.
// Quotes, commas and line ends never occur inside a UTF-8 or GB18030
// character, so the file is split before it is decoded.
struct RawRecord {
    int line = 0;  // the line it starts on, from 1
    QList<QByteArray> fields;
    Fault fault = Fault::None;
    // Where its last quoted field opened, and on which line.
    qsizetype quotePos = 0;
    int quoteLine = 0;
};

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Where the line end at pos ends: CRLF, LF and a lone CR are one line end
// each (a lone CR from old Mac spreadsheets).
qsizetype PastLineEnd(const QByteArray& bytes, qsizetype pos) {
    if (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n')
        return pos + 2;
    return pos + 1;
}

// Reads the record at pos into record and returns where the next one starts.
// As spreadsheet programs do, a quote opens a quoted field only at the
// field's start, and text after a closing quote is kept.
qsizetype ReadRecord(const QByteArray& bytes, qsizetype pos, bool quotesSpanLines, RawRecord* record, int* line) {
    QByteArray field;
    bool fieldStart = true;
    bool quoted = false;
    while (pos < bytes.size()) {
        const char c = bytes[pos];
        if (quoted && c == '"') {
            quoted = pos + 1 < bytes.size() && bytes[pos + 1] == '"';
            if (quoted)
                field += '"';
            pos += quoted ? 2 : 1;
        } else if (IsLineEnd(c) && (!quoted || !quotesSpanLines)) {
            record->fields << field;
            record->fault = quoted ? Fault::OpenQuote : Fault::None;
            ++*line;
            return PastLineEnd(bytes, pos);
        } else if (IsLineEnd(c)) {
            const qsizetype next = PastLineEnd(bytes, pos);
            field += bytes.mid(pos, next - pos);
            ++*line;
            pos = next;
        } else if (c == ',' && !quoted) {
            record->fields << field;
            field.clear();
            fieldStart = true;
            ++pos;
            continue;
        } else {
            if (c == '"' && fieldStart) {
                quoted = true;
                record->quotePos = pos;
                record->quoteLine = *line;
            } else {
                field += c;
            }
            ++pos;
        }
        fieldStart = false;
    }
    record->fields << field;
    record->fault = quoted ? Fault::OpenQuote : Fault::CutShort;
    return pos;
}

std::vector<RawRecord> SplitRecords(const QByteArray& bytes, qsizetype pos) {
    std::vector<RawRecord> records;
    int line = 1;
    int rewinds = 0;
    while (pos < bytes.size()) {
        RawRecord record;
        record.line = line;
        const bool quotesSpanLines = rewinds < kRewindsAtMost;
        pos = ReadRecord(bytes, pos, quotesSpanLines, &record, &line);
        if (record.fault == Fault::OpenQuote) {
            // Go back to the line after the quote's: the lines it took in
            // may be whole records of their own.
            qsizetype lineEnd = record.quotePos;
            while (lineEnd < bytes.size() && !IsLineEnd(bytes[lineEnd]))
                ++lineEnd;
            if (lineEnd == bytes.size())
                record.fault = Fault::CutShort;  // opened on the last line, which never ended
            pos = lineEnd == bytes.size() ? lineEnd : PastLineEnd(bytes, lineEnd);
            line = record.quoteLine + 1;
            rewinds += quotesSpanLines;
        }
        records.push_back(std::move(record));
    }
    return records;
}

bool IsBlank(const RawRecord& record) {
    if (record.fault == Fault::OpenQuote)
        return false;
    for (const QByteArray& field : record.fields)
        if (!field.trimmed().isEmpty())
            return false;
    return true;  // an empty line, or a spreadsheet's empty row: ",,,"
}

// The draw's number, or 0 when the field holds none.
int DrawNumber(const QByteArray& field) {
    const QByteArray digits = field.trimmed();
    if (digits.isEmpty() || digits.size() > 9)
        return 0;
    int number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The header is the first line, when it starts with no time and holds no
// draw number: the program's own, or one a person wrote in its place.
bool IsHeader(const RawRecord& record) {
    const QByteArray& time = record.fields[0];
    const bool startsWithTime = !time.isEmpty() && time[0] >= '0' && time[0] <= '9';
    return !startsWithTime && (record.fields.size() < 2 || DrawNumber(record.fields[1]) == 0);
}

// Only files named *.JPG are listed, so a winner's file name ends so: one
// that does not was cut short, also where the next winner's line closed
// the line it was cut in.
bool NamesAPhoto(const QByteArray& fileName) {
    return fileName.trimmed().toLower().endsWith(".jpg");
}

const char* Problem(const RawRecord& record) {
    const bool whole = record.fields.size() >= 4 && DrawNumber(record.fields[1]) != 0 && NamesAPhoto(record.fields[3]);
    // A last line that lacks only its line end holds its winner whole.
    if (record.fault == Fault::CutShort && !whole)
        return "cut short";
    if (record.fault == Fault::OpenQuote)
        return "unterminated quote";
    if (record.fields.size() < 4)
        return "too few fields";
    if (DrawNumber(record.fields[1]) == 0)
        return "bad draw number";
    if (record.fields[3].isEmpty())
        return "no file name";
    if (!NamesAPhoto(record.fields[3]))
        return "cut short";
    return nullptr;
}

bool IsAscii(const QByteArray& bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

std::optional<QString> FromUtf8(const QByteArray& bytes) {
    // Each field by itself, a leading U+FEFF kept as the character it is.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> Decode(const QByteArray& bytes, Encoding encoding) {
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes);
    return encoding == Encoding::Utf8 ? FromUtf8(bytes) : Gb18030::Decode(bytes);
}

// One encoding for the whole file, chosen by its whole records that are not
// plain ASCII: UTF-8 unless more of them are not valid UTF-8 than are. A
// GBK name is now and then valid UTF-8 by chance, and one damaged line in a
// UTF-8 record must not turn every other name into nonsense.
Encoding ChooseEncoding(const std::vector<RawRecord>& records) {
    int utf8 = 0;
    int other = 0;
    for (const RawRecord& record : records) {
        if (record.fault != Fault::None)
            continue;
        const QByteArray bytes = record.fields.join(',');
        if (!IsAscii(bytes))
            ++(FromUtf8(bytes) ? utf8 : other);
    }
    return other > utf8 ? Encoding::Gb18030 : Encoding::Utf8;
}

// Undoes the writer's guard against formulas: the apostrophe it puts
// before a field that would start one.
QString WithoutFormulaGuard(const QString& text) {
    if (text.size() >= 2 && text[0] == u'\'' && QLatin1String(WinnerRecord::kFormulaStarts).contains(text[1]))
        return text.mid(1);
    return text;
}

RecordReading Unreadable(const char* reason) {
    RecordReading reading;
    reading.skipped << QStringLiteral("file unreadable: %1").arg(QString::fromLocal8Bit(reason));
    return reading;
}

}  // namespace

RecordReading RecordReader::Parse(const QByteArray& bytes) {
    const bool marked = bytes.startsWith(kByteOrderMark);
    const std::vector<RawRecord> records = SplitRecords(bytes, marked ? qsizetype(sizeof kByteOrderMark - 1) : 0);
    const Encoding encoding = marked ? Encoding::Utf8 : ChooseEncoding(records);

    RecordReading reading;
    bool first = true;
    for (const RawRecord& record : records) {
        if (IsBlank(record))
            continue;
        const bool header = first && IsHeader(record);
        first = false;
        if (header)
            continue;
        const char* problem = Problem(record);
        std::optional<QString> time, name, fileName;
        if (!problem) {
            time = Decode(record.fields[0], encoding);
            name = Decode(record.fields[2], encoding);
            fileName = Decode(record.fields[3], encoding);
            if (!time || !name || !fileName)
                problem = "not valid text";
        }
        if (problem) {
            reading.skipped << QStringLiteral("line %1: %2").arg(record.line).arg(QLatin1String(problem));
            continue;
        }
        reading.winners.push_back(
            {*time, DrawNumber(record.fields[1]), WithoutFormulaGuard(*name), WithoutFormulaGuard(*fileName)});
    }
    return reading;
}

RecordReading RecordReader::Read(const QByteArray& path) {
    // Not blocking: a named pipe in the record's place would otherwise hold
    // the start for good.
    const FileDescriptor file(open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Get() < 0)
        return errno == ENOENT ? RecordReading() : Unreadable(std::strerror(errno));
    struct stat st;
    if (fstat(file.Get(), &st) != 0)
        return Unreadable(std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return Unreadable("not a regular file");

    // To the end, not to the size fstat told: the record may grow meanwhile.
    constexpr qsizetype kChunk = 64 * 1024;
    QByteArray bytes;
    for (;;) {
        const qsizetype done = bytes.size();
        bytes.resize(done + kChunk);
        const ssize_t n = read(file.Get(), bytes.data() + done, size_t(kChunk));
        const int error = errno;
        bytes.resize(done + qMax<ssize_t>(n, 0));
        if (n < 0 && error == EINTR)
            continue;
        if (n < 0)
            return Unreadable(std::strerror(error));
        if (n == 0)
            break;
    }
    return Parse(bytes);
}
