#include "PrizePlan.h"

#include <QFile>
#include <QList>

Result<PrizePlan> PrizePlan::Parse(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    PrizePlan plan;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u',');
        bool number = false;
        const int places = fields.value(1).trimmed().toInt(&number);
        if (!number && plan.prizes.empty())
            continue;  // the header
        if (!number || places < 1 || places > 100000 || fields[0].trimmed().isEmpty())
            return Failure{QStringLiteral("line %1: bad prize").arg(i + 1)};
        plan.prizes.push_back({fields[0].trimmed(), places, fields.value(2).trimmed()});
    }
    return plan;
}

Result<PrizePlan> PrizePlan::Read(const QByteArray& photoFolder) {
    QFile file(QString::fromUtf8(photoFolder + kFileName));
    if (!file.exists())
        return PrizePlan{};
    if (!file.open(QIODevice::ReadOnly))
        return Failure{file.errorString()};
    return Parse(file.readAll());
}
