#include "PrizePlan.h"

#include "SpreadsheetCsv.h"

#include <QByteArrayList>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <optional>

namespace {

using Line = SpreadsheetCsv::Line;

constexpr int kPrizeNameField = 0;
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

// Whether text holds a digit of any script or a Chinese numeral ("三").
bool HoldsANumber(const QString& text) {
    static const QString kNumerals = QStringLiteral("〇零一二两三四五六七八九十百千万");
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() || kNumerals.contains(c); });
}

// Whether the first line is a header: its places are a word that names
// them, or nothing in it reads as a number. Any other first line is a
// prize, and is refused when its places are wrong, so that "三等奖,三个" or
// "三等奖,abc" is never passed over as a header, and the prize with it.
bool IsHeader(const QStringList& fields) {
    static const QStringList kPlacesWords = {
        QStringLiteral("名额"),   QStringLiteral("人数"),  QStringLiteral("数量"),   QStringLiteral("个数"),
        QStringLiteral("places"), QStringLiteral("count"), QStringLiteral("number"), QStringLiteral("quantity")};
    const QString places = fields.value(1);
    if (places.isEmpty())
        return false;
    if (kPlacesWords.contains(places, Qt::CaseInsensitive))
        return true;
    return std::none_of(fields.begin(), fields.end(), HoldsANumber);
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

// The names in photoFolder that are the plan's in some letter case, as
// photos are found, in byte order; nothing where the folder cannot be
// listed.
std::optional<QByteArrayList> NamesOfThePlan(const QByteArray& photoFolder) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(photoFolder.constData()), closedir);
    if (!dir)
        return std::nullopt;
    QByteArrayList names;
    while (const dirent* entry = readdir(dir.get()))
        if (const QByteArray name(entry->d_name); name.toLower() == PrizePlan::kFileName)
            names << name;
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

Result<PrizePlan> PrizePlan::Parse(const QByteArray& bytes) {
    // Valid UTF-8 holds NUL bytes as well: a program or a picture saved
    // under the plan's name would otherwise be refused for its first line.
    if (bytes.contains('\0'))
        return Failure{QStringLiteral("not a text file")};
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
        const std::vector<std::optional<QString>> texts = csv.Texts(line, kPrizeNameField);
        QStringList fields;
        for (const std::optional<QString>& text : texts) {
            if (!text)
                return refused(QStringLiteral("text neither UTF-8 nor GBK"));
            fields << text->trimmed();
        }
        const bool header = first && IsHeader(fields);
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
    const std::optional<QByteArrayList> names = NamesOfThePlan(photoFolder);
    if (names && names->isEmpty())
        return PrizePlan{};
    if (names && names->size() > 1)
        return Failure{QFile::decodeName(photoFolder + kFileName) + QStringLiteral(": ambiguous: ") +
                       QString::fromUtf8(names->join(" and ")) + QStringLiteral(" differ only in letter case")};
    const QByteArray path = photoFolder + (names ? names->front() : QByteArray(kFileName));
    const Result<QByteArray> bytes = SpreadsheetCsv::ReadFile(path, kBytesAtMost);
    // Listed, yet not there: a symbolic link to a missing file. Without a
    // listing, a plan not there is no plan.
    if (!bytes.Ok() && bytes.Error().code == ENOENT && !names)
        return PrizePlan{};
    Result<PrizePlan> plan = bytes.Ok() ? Parse(bytes.Value()) : Result<PrizePlan>(bytes.Error());
    if (!bytes.Ok() && bytes.Error().code == ENOENT)
        plan = Failure{QStringLiteral("unreadable: a symbolic link to a missing file")};
    if (!plan.Ok())
        return Failure{QFile::decodeName(path) + QStringLiteral(": ") + plan.Error().text};
    return plan;
}
