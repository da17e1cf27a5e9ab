/*
 * Picks installed font families for the layout's two faces and builds pixel-sized fonts from them.
 * OwnFace turns off font merging only where the face covers every character of the text.
 */
#include "FontSubstitutes.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

// Tries the preferred family if installed, then either Arphic family that covers Simplified
// Chinese, then the first such family, and at last the preferred name, left for Qt to substitute.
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

QFont FontSubstitutes::OwnFace(QFont font, const QString& text) {
    const QFontMetrics metrics(font);
    const QList<uint> characters = text.toUcs4();
    // An empty text passes all_of, so its font also gets NoFontMerging.
    if (std::all_of(characters.begin(), characters.end(), [&metrics](uint c) { return metrics.inFontUcs4(c); }))
        font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoFontMerging));
    return font;
}
