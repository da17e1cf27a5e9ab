#include "PrizePlan.h"

#include "SpreadsheetCsv.h"

#include <QFile>
#include <QHash>

#include <cerrno>
#include <optional>

namespace {

using Line = SpreadsheetCsv::Line;

constexpr int kNameField = 0;
// Far more than any party's plan, far less than would keep the start waiting.
constexpr qsizetype kBytesAtMost = 1024 * 1024;

// Text from the file as a refusal shows it: on one line, each line break
// or other control character as '?'.
QString Shown(QString text) {
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = u'?';
    return text;
}

bool IsComment(const Line& line) {
    return line.fields.front().trimmed().startsWith('#');
}

// Whether the places field reads as some number, right or wrong: digits of
// any script, or Chinese numerals alone ("三"). A first line whose places
// are there and do not is the header; any other is checked like the rest,
// so that "三等奖,三" or "三等奖" is refused, not passed over as a header.
bool LooksLikeANumber(const QString& places) {
    static const QString kNumerals = QStringLiteral("〇零一二两三四五六七八九十百千万");
    bool numerals = !places.isEmpty();
    for (const QChar c : places) {
        if (c.isDigit())
            return true;
        numerals = numerals && kNumerals.contains(c);
    }
    return numerals;
}

// The places as a whole number from 1 to kPlacesAtMost, or nothing. Full-
// width digits count as the digits they are: a Chinese input method types
// them.
std::optional<int> Places(const QString& places) {
    if (places.isEmpty())
        return std::nullopt;
    qint64 number = 0;
    for (const QChar c : places) {
        if (!c.isDigit())
            return std::nullopt;
        number = number * 10 + c.digitValue();
        if (number > PrizePlan::kPlacesAtMost)
            return std::nullopt;
    }
    if (number < 1)
        return std::nullopt;
    return int(number);
}

}  // namespace

Result<PrizePlan> PrizePlan::Parse(const QByteArray& bytes) {
    const SpreadsheetCsv csv(bytes);
    PrizePlan plan;
    QHash<QString, int> lineOf;  // each prize's name: the line it is on
    bool first = true;
    for (const Line& line : csv.Lines()) {
        if (line.Blank() || IsComment(line))
            continue;
        const auto refused = [&line](const QString& what) {
            return Failure{QStringLiteral("line %1: %2").arg(QString::number(line.number), what)};
        };
        if (line.quoteLeftOpen)
            return refused(QStringLiteral("unterminated quote"));
        const std::vector<std::optional<QString>> texts = csv.Texts(line, kNameField);
        QStringList fields;
        for (const std::optional<QString>& text : texts) {
            if (!text)
                return refused(QStringLiteral("text neither UTF-8 nor GBK"));
            fields << text->trimmed();
        }
        const bool header = first && !fields.value(1).isEmpty() && !LooksLikeANumber(fields[1]);
        first = false;
        if (header)
            continue;
        // A spreadsheet program saves a sheet's empty columns as empty fields.
        for (qsizetype i = 3; i < fields.size(); ++i)
            if (!fields[i].isEmpty())
                return refused(QStringLiteral("more than three fields (a comma in a field needs the field in quotes)"));
        const QString& name = fields[0];
        if (name.isEmpty())
            return refused(QStringLiteral("no prize name"));
        if (fields.value(1).isEmpty())
            return refused(QStringLiteral("no number of places for %1").arg(Shown(name)));
        const std::optional<int> places = Places(fields[1]);
        if (!places)
            return refused(QStringLiteral("places \"%1\" is not a whole number from 1 to %2")
                               .arg(Shown(fields[1]), QString::number(kPlacesAtMost)));
        if (const auto earlier = lineOf.constFind(name); earlier != lineOf.constEnd())
            return refused(QStringLiteral("%1 named twice, first on line %2").arg(Shown(name), QString::number(*earlier)));
        lineOf.insert(name, line.number);
        plan.prizes.push_back({name, *places, fields.value(2)});
    }
    if (plan.prizes.empty())
        return Failure{QStringLiteral("no prize in it")};
    return plan;
}

Result<PrizePlan> PrizePlan::Read(const QByteArray& photoFolder) {
    const QByteArray path = photoFolder + kFileName;
    const Result<QByteArray> bytes = SpreadsheetCsv::ReadFile(path, kBytesAtMost);
    if (!bytes.Ok() && bytes.Error().code == ENOENT)
        return PrizePlan{};
    Result<PrizePlan> plan = bytes.Ok() ? Parse(bytes.Value()) : Result<PrizePlan>(bytes.Error());
    if (!plan.Ok())
        return Failure{QFile::decodeName(path) + QStringLiteral(": ") + plan.Error().text};
    return plan;
}
