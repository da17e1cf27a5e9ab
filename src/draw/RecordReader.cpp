#include "RecordReader.h"

#include "SpreadsheetCsv.h"
#include "WinnerRecord.h"
#include "base/Gb18030.h"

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

int RecordReading::Standing() const {
    std::vector<const RecordedWinner*> standing;
    for (const RecordedWinner& line : winners) {
        if (!line.Voids()) {
            standing.push_back(&line);
            continue;
        }
        const auto won = std::find_if(standing.rbegin(), standing.rend(), [&line](const RecordedWinner* win) {
            return win->draw == line.draw && win->fileName == line.fileName;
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
    for (const Line& record : csv.Lines()) {
        if (record.Blank())
            continue;
        const bool header = first && IsHeader(record);
        first = false;
        if (header)
            continue;
        const char* problem = Problem(record, sixColumns);
        std::optional<QString> time, name, fileName, prize = QString(), status = QString();
        if (!problem) {
            const std::vector<std::optional<QString>> texts = csv.Texts(record, kNameField);
            time = texts[0];
            name = texts[2];
            fileName = texts[3];
            if (texts.size() > 4)
                prize = texts[4];
            if (texts.size() > 5)
                status = texts[5];
            if (!time || !name || !fileName || !prize || !status)
                problem = "not valid text";
        }
        if (problem) {
            reading.skipped << QStringLiteral("line %1: %2").arg(record.number).arg(QLatin1String(problem));
            continue;
        }
        reading.winners.push_back({record.number, *time, DrawNumber(record.fields[1]), WithoutFormulaGuard(*name),
                                   WithoutFormulaGuard(*fileName), WithoutFormulaGuard(*prize),
                                   WithoutFormulaGuard(*status)});
    }
    return reading;
}

Result<RecordReading> RecordReader::Read(const QByteArray& path) {
    Result<QByteArray> bytes = SpreadsheetCsv::ReadFile(path);
    if (!bytes.Ok())
        return bytes.Error().code == ENOENT ? Result<RecordReading>(RecordReading()) : bytes.Error();
    return Parse(bytes.Value());
}
