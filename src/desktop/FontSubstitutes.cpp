#include "FontSubstitutes.h"

#include <QFontDatabase>
#include <QStringList>

QString FontSubstitutes::Family(const QString& preferred) {
    const QStringList families = QFontDatabase::families();
    if (families.contains(preferred))
        return preferred;
    // Any installed face that covers Simplified Chinese keeps the texts legible.
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    for (const QString& other : {QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UKai CN")}) {
        if (chinese.contains(other))
            return other;
    }
    return chinese.isEmpty() ? preferred : chinese.front();
}

QFont FontSubstitutes::Songti(int pixelHeight) {
    QFont font(Family(QStringLiteral("AR PL UMing CN")));
    font.setPixelSize(pixelHeight);
    return font;
}

QFont FontSubstitutes::Kai(int pixelHeight) {
    QFont font(Family(QStringLiteral("AR PL UKai CN")));
    font.setPixelSize(pixelHeight);
    return font;
}
