#include "SpreadsheetCsv.h"

#include "base/FileDescriptor.h"
#include "base/Gb18030.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Fault = SpreadsheetCsv::Fault;
using Line = SpreadsheetCsv::Line;

// A stray quote makes a quoted field run to the end of the file, and reading
// goes back to the line after the quote's. After this many, quoted fields
// end at the line's end, so that a file full of stray quotes is read in a
// few passes, not one pass per line.
constexpr int kRewindsAtMost = 8;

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

// Where a quoted field opened, and on which line.
struct QuoteStart {
    qsizetype pos = 0;
    int line = 0;
};

// Reads the line at pos into record and returns where the next one starts.
// As spreadsheet programs do, a quote opens a quoted field only at the
// field's start, and text after a closing quote is kept.
qsizetype ReadRecord(const QByteArray& bytes, qsizetype pos, bool quotesSpanLines, Line* record, QuoteStart* quote,
                     int* line) {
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
            record->quoteLeftOpen = quoted;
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
                *quote = {pos, *line};
            } else {
                field += c;
            }
            ++pos;
        }
        fieldStart = false;
    }
    record->fields << field;
    record->fault = quoted ? Fault::OpenQuote : Fault::CutShort;
    record->quoteLeftOpen = quoted;
    return pos;
}

std::vector<Line> SplitRecords(const QByteArray& bytes, qsizetype pos) {
    std::vector<Line> records;
    int line = 1;
    int rewinds = 0;
    while (pos < bytes.size()) {
        Line record;
        record.number = line;
        QuoteStart quote;
        const bool quotesSpanLines = rewinds < kRewindsAtMost;
        pos = ReadRecord(bytes, pos, quotesSpanLines, &record, &quote, &line);
        if (record.fault == Fault::OpenQuote) {
            // Go back to the line after the quote's: the lines it took in
            // may be whole records of their own.
            qsizetype lineEnd = quote.pos;
            while (lineEnd < bytes.size() && !IsLineEnd(bytes[lineEnd]))
                ++lineEnd;
            if (lineEnd == bytes.size())
                record.fault = Fault::CutShort;  // opened on the last line, which never ended
            pos = lineEnd == bytes.size() ? lineEnd : PastLineEnd(bytes, lineEnd);
            line = quote.line + 1;
            rewinds += quotesSpanLines;
        }
        records.push_back(std::move(record));
    }
    return records;
}

std::optional<QString> FromUtf8(const QByteArray& bytes) {
    // Each field by itself, a leading U+FEFF kept as the character it is.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

// The byte that a character stands for where a spreadsheet program read
// the file as Latin-1 or Windows-1252, or -1 where it stands for none.
int CodePageByte(char16_t c) {
    if (c < 0x100)
        return c;  // ASCII and Latin-1, and the C1 controls as Latin-1 reads 0x80 to 0x9F
    // Windows-1252's characters in 0x80 to 0x9F, from 0x80; 0 where it defines none.
    static constexpr char16_t kWindows1252[32] = {
        0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
    for (int i = 0; i < 32; ++i) {
        if (kWindows1252[i] == c)
            return 0x80 + i;
        // LibreOffice keeps the five bytes Windows-1252 leaves undefined as
        // private-use characters, U+F100 on from the byte.
        if (kWindows1252[i] == 0 && c == 0xF180 + i)
            return 0x80 + i;
    }
    return -1;
}

// The bytes a text read as Latin-1 or Windows-1252 was read from, or
// nothing where a character stands for no byte.
std::optional<QByteArray> CodePageBytes(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const int byte = CodePageByte(c.unicode());
        if (byte < 0)
            return std::nullopt;
        bytes += char(byte);
    }
    return bytes;
}

// A line of the program's own UTF-8 that a spreadsheet program read as
// Latin-1 or Windows-1252 and saved as UTF-8 again: 张 (E5 BC A0) came
// back as "å¼ ". The original when every field's characters stand for
// bytes that are valid UTF-8 and at least one of them is not ASCII; a
// plain ASCII or Western line (José's é alone is no valid UTF-8) is left
// as it is.
std::optional<QStringList> Undoubled(const QStringList& fields) {
    QStringList originals;
    bool multiByte = false;
    for (const QString& field : fields) {
        const std::optional<QByteArray> bytes = CodePageBytes(field);
        if (!bytes)
            return std::nullopt;
        const std::optional<QString> original = FromUtf8(*bytes);
        if (!original)
            return std::nullopt;
        multiByte = multiByte || !SpreadsheetCsv::IsAscii(*bytes);
        originals << *original;
    }
    if (!multiByte)
        return std::nullopt;
    return originals;
}

// The line's fields as GB18030 text, each nothing where it is not valid.
std::vector<std::optional<QString>> FromGb18030(const Line& record) {
    std::vector<std::optional<QString>> texts;
    for (const QByteArray& field : record.fields)
        texts.push_back(SpreadsheetCsv::IsAscii(field) ? std::optional<QString>(QString::fromLatin1(field))
                                                       : Gb18030::Decode(field));
    return texts;
}

bool IsIdeograph(QChar c) {
    return (c >= QChar(0x4E00) && c <= QChar(0x9FFF)) || (c >= QChar(0x3400) && c <= QChar(0x4DBF));
}

// A GBK line whose bytes are valid UTF-8 by chance: the common Chinese
// characters' two bytes often make a two-byte UTF-8 sequence (卢, C2 AC,
// reads as ¬). So, when the line also reads as GB18030, in nothing but
// ideographs beyond ASCII, while as UTF-8 it holds nothing beyond two-byte
// sequences and its name field no ASCII letter (Zoë's name keeps its o).
bool IsGbkByChance(const QStringList& utf8, const std::vector<std::optional<QString>>& gb18030, int nameField) {
    for (const QString& field : utf8)
        for (const QChar c : field)
            if (c.unicode() >= 0x800)
                return false;
    for (const QChar c : utf8.value(nameField))
        if (c.unicode() < 0x80 && c.isLetter())
            return false;
    bool ideographs = false;
    for (const std::optional<QString>& field : gb18030) {
        if (!field)
            return false;
        for (const QChar c : *field) {
            if (c.unicode() >= 0x80 && !IsIdeograph(c))
                return false;
            ideographs = ideographs || c.unicode() >= 0x80;
        }
    }
    return ideographs;
}

// The line's fields as text, in the line's own encoding: UTF-8 where the
// whole line is valid UTF-8, GB18030 otherwise, line by line, since a
// record saved as GBK in a spreadsheet program and appended to in UTF-8 by
// an older version of the program holds both. In a file that holds lines
// of GB18030 (gb18030Lines), a line that reads as both and looks like GBK
// by chance is GB18030. A field valid in neither is nothing.
std::vector<std::optional<QString>> DecodeFields(const Line& record, bool gb18030Lines, int nameField) {
    QStringList utf8;
    for (const QByteArray& field : record.fields) {
        const std::optional<QString> text = FromUtf8(field);
        if (!text)
            return FromGb18030(record);
        utf8 << *text;
    }
    if (const std::optional<QStringList> originals = Undoubled(utf8))
        utf8 = *originals;
    else if (gb18030Lines)
        if (std::vector<std::optional<QString>> gb18030 = FromGb18030(record); IsGbkByChance(utf8, gb18030, nameField))
            return gb18030;
    return {utf8.begin(), utf8.end()};
}

// Whether any whole line is GB18030 for certain: not plain ASCII
// and no valid UTF-8.
bool HoldsGb18030(const std::vector<Line>& records) {
    for (const Line& record : records) {
        if (record.fault != Fault::None)
            continue;
        const QByteArray bytes = record.fields.join(',');
        if (!SpreadsheetCsv::IsAscii(bytes) && !FromUtf8(bytes))
            return true;
    }
    return false;
}

Failure Unreadable(int error) {
    return {QString::fromLocal8Bit(std::strerror(error)), error};
}

}  // namespace

bool SpreadsheetCsv::Line::Blank() const {
    if (fault == Fault::OpenQuote)
        return false;
    for (const QByteArray& field : fields)
        if (!field.trimmed().isEmpty())
            return false;
    return true;
}

SpreadsheetCsv::SpreadsheetCsv(const QByteArray& bytes)
    : lines(SplitRecords(bytes, bytes.startsWith(kByteOrderMark) ? qsizetype(sizeof kByteOrderMark - 1) : 0)),
      gb18030Lines(HoldsGb18030(lines)) {}

std::vector<std::optional<QString>> SpreadsheetCsv::Texts(const Line& line, int nameField) const {
    std::vector<std::optional<QString>> texts = DecodeFields(line, gb18030Lines, nameField);
    // The byte-order mark of a file read as Latin-1 and saved again comes
    // back as a character at the start of its first line.
    if (&line == &lines.front() && !texts.empty() && texts.front() && texts.front()->startsWith(QChar(0xFEFF)))
        texts.front()->remove(0, 1);
    return texts;
}

Result<QByteArray> SpreadsheetCsv::ReadFile(const QByteArray& path, qsizetype atMost) {
    // Not blocking: a named pipe in the file's place would otherwise hold
    // the start for good.
    const FileDescriptor file(open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Get() < 0)
        return Unreadable(errno);
    struct stat st;
    if (fstat(file.Get(), &st) != 0)
        return Unreadable(errno);
    if (!S_ISREG(st.st_mode))
        return Failure{QStringLiteral("not a regular file")};

    // To the end, not to the size fstat told: the file may grow meanwhile.
    constexpr qsizetype kChunk = 64 * 1024;
    QByteArray bytes;
    for (;;) {
        const qsizetype done = bytes.size();
        if (done > atMost)
            return Unreadable(EFBIG);
        bytes.resize(done + kChunk);
        const ssize_t n = read(file.Get(), bytes.data() + done, size_t(kChunk));
        const int error = errno;
        bytes.resize(done + qMax<ssize_t>(n, 0));
        if (n < 0 && error == EINTR)
            continue;
        if (n < 0)
            return Unreadable(error);
        if (n == 0)
            break;
    }
    if (bytes.size() > atMost)
        return Unreadable(EFBIG);
    return bytes;
}

bool SpreadsheetCsv::IsAscii(const QByteArray& bytes) {
    return std::none_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}
