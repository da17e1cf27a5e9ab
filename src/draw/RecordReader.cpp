#include "RecordReader.h"

#include "SpreadsheetCsv.h"
#include "WinnerRecord.h"
#include "base/Gb18030.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace {

using Line = SpreadsheetCsv::Line;
using Fault = SpreadsheetCsv::Fault;

constexpr int kNameField = 2;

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
bool IsHeader(const Line& record) {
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

// Whether a last line that lacks only its line end holds its winner whole:
// up to the file name in a record from before prizes; in a record of six
// columns (sixColumns), up to a status that the program writes, since a
// cut may end the line after the file name, in the prize or in the status.
bool WholeButForLineEnd(const Line& record, bool sixColumns) {
    const QList<QByteArray>& fields = record.fields;
    if (fields.size() < 4 || DrawNumber(fields[1]) == 0 || !NamesAPhoto(fields[3]))
        return false;
    if (fields.size() < 6)
        return fields.size() == 4 && !sixColumns;
    if (fields.size() != 6 || fields[5].isEmpty())
        return true;
    const QString voided = QString::fromUtf8(WinnerRecord::kVoided);
    return QString::fromUtf8(fields[5]) == voided || Gb18030::Decode(fields[5]) == voided;
}

// How many of the line's fields it holds up to and with its check, when it
// ends in a whole one; 0 otherwise. A spreadsheet program that saved every
// line as wide as the widest may have added empty fields after the check.
qsizetype FieldsToCheck(const Line& record) {
    qsizetype fields = record.fields.size();
    while (fields > WinnerRecord::kFieldsBeforeCheck + 1 && record.fields[fields - 1].trimmed().isEmpty())
        --fields;
    if (fields <= WinnerRecord::kFieldsBeforeCheck || !WinnerRecord::IsCheck(record.fields[fields - 1]))
        return 0;
    return fields;
}

// What is wrong with a line that ends in its check: it was written whole,
// and only a person or a spreadsheet program can have spoilt it.
const char* CheckedProblem(const Line& record, qsizetype toCheck) {
    if (record.fault == Fault::OpenQuote)
        return "unterminated quote";
    // The six, and the file name's bytes where the line holds them.
    if (toCheck > WinnerRecord::kFieldsBeforeCheck + 2)
        return "too many fields";
    if (DrawNumber(record.fields[1]) == 0)
        return "bad draw number";
    if (record.fields[3].isEmpty())
        return "no file name";
    return nullptr;
}

const char* Problem(const Line& record, bool sixColumns) {
    if (record.fault == Fault::CutShort && !WholeButForLineEnd(record, sixColumns))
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

// What tells a line apart from every other of its record: a second line
// alike is the same win or void written twice.
QString LineKey(const RecordedWinner& line) {
    return QString::number(line.draw) + u'/' + QString::number(line.Voids()) + u'/' +
           (line.fileNameBytes.isEmpty() ? line.fileName : QString::fromLatin1(line.fileNameBytes.toHex()));
}

// The lines of earlier and later as one, each kept in its order, woven
// together by draw number, earlier's line first at the same draw; a line of
// later that earlier holds already is passed over.
std::vector<RecordedWinner> Woven(std::vector<RecordedWinner> earlier, const std::vector<RecordedWinner>& later) {
    QSet<QString> held;
    for (const RecordedWinner& line : earlier)
        held.insert(LineKey(line));
    std::vector<RecordedWinner> woven;
    woven.reserve(earlier.size() + later.size());
    size_t e = 0;
    for (const RecordedWinner& line : later) {
        if (held.contains(LineKey(line)))
            continue;
        while (e < earlier.size() && earlier[e].draw <= line.draw)
            woven.push_back(std::move(earlier[e++]));
        woven.push_back(line);
    }
    while (e < earlier.size())
        woven.push_back(std::move(earlier[e++]));
    return woven;
}

// Undoes the writer's guard against formulas: the apostrophe it puts
// before a field that would start one.
QString WithoutFormulaGuard(const QString& text) {
    if (text.size() >= 2 && text[0] == u'\'' && QLatin1String(WinnerRecord::kFormulaStarts).contains(text[1]))
        return text.mid(1);
    return text;
}

}  // namespace

bool RecordedWinner::Voids() const {
    return status.trimmed() == QString::fromUtf8(WinnerRecord::kVoided);
}

bool RecordedWinner::SamePhoto(const RecordedWinner& other) const {
    if (!fileNameBytes.isEmpty() && !other.fileNameBytes.isEmpty())
        return fileNameBytes == other.fileNameBytes;
    return fileName == other.fileName;
}

int RecordReading::Standing() const {
    std::vector<const RecordedWinner*> standing;
    for (const RecordedWinner& line : winners) {
        if (!line.Voids()) {
            standing.push_back(&line);
            continue;
        }
        const auto won = std::find_if(standing.rbegin(), standing.rend(), [&line](const RecordedWinner* win) {
            return win->draw == line.draw && win->SamePhoto(line);
        });
        if (won != standing.rend())
            standing.erase(std::next(won).base());
    }
    return int(standing.size());
}

RecordReading RecordReader::Parse(const QByteArray& bytes) {
    const SpreadsheetCsv csv(bytes);
    // Written since prizes, or by a spreadsheet program that saved every
    // line as wide as the widest.
    const bool sixColumns = std::any_of(csv.Lines().begin(), csv.Lines().end(), [](const Line& record) {
        return record.fault == Fault::None && record.fields.size() >= 6;
    });

    RecordReading reading;
    bool first = true;
    bool checked = false;  // a line with a check has come
    for (const Line& record : csv.Lines()) {
        if (record.Blank())
            continue;
        const bool header = first && IsHeader(record);
        first = false;
        if (header)
            continue;
        const qsizetype toCheck = FieldsToCheck(record);
        checked = checked || toCheck > 0;
        const char* problem = toCheck > 0 ? CheckedProblem(record, toCheck)
                              : checked   ? "cut short"
                                          : Problem(record, sixColumns);
        std::optional<QString> time, name, fileName, prize = QString(), status = QString(), bytes = QString();
        if (!problem) {
            const std::vector<std::optional<QString>> texts = csv.Texts(record, kNameField);
            time = texts[0];
            name = texts[2];
            fileName = texts[3];
            if (texts.size() > 4)
                prize = texts[4];
            if (texts.size() > 5)
                status = texts[5];
            if (toCheck == WinnerRecord::kFieldsBeforeCheck + 2)
                bytes = texts[6];
            if (!time || !name || !fileName || !prize || !status || !bytes)
                problem = "not valid text";
        }
        if (problem) {
            reading.skipped << QStringLiteral("line %1: %2").arg(record.number).arg(QLatin1String(problem));
            continue;
        }
        reading.winners.push_back({record.number, *time, DrawNumber(record.fields[1]), WithoutFormulaGuard(*name),
                                   WithoutFormulaGuard(*fileName), WithoutFormulaGuard(*prize),
                                   WithoutFormulaGuard(*status),
                                   QByteArray::fromPercentEncoding(WithoutFormulaGuard(*bytes).toLatin1()), {}});
    }
    return reading;
}

Result<RecordReading> RecordReader::Read(const QByteArray& path) {
    Result<QByteArray> bytes = SpreadsheetCsv::ReadFile(path);
    if (!bytes.Ok())
        return bytes.Error().code == ENOENT ? Result<RecordReading>(RecordReading()) : bytes.Error();
    RecordReading reading = Parse(bytes.Value());
    for (RecordedWinner& winner : reading.winners)
        winner.recordPath = path;
    return reading;
}

RecordReading RecordReader::ReadTogether(const std::vector<QByteArray>& paths) {
    RecordReading together;
    for (const QByteArray& path : paths) {
        const QString where = QFile::decodeName(path) + QStringLiteral(": ");
        const Result<RecordReading> read = Read(path);
        if (!read.Ok()) {
            together.skipped << where + QStringLiteral("file unreadable: ") + read.Error().text;
            continue;
        }
        for (const QString& line : read.Value().skipped)
            together.skipped << where + line;
        together.winners = Woven(std::move(together.winners), read.Value().winners);
    }
    return together;
}
