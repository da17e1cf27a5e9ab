#pragma once

#include <QFont>

// The layout's fonts on this desktop: "宋体" and "华文行楷" are rarely
// installed on Linux, so their Arphic look-alikes stand in, at the same
// character height (internal leading not counted, i.e. the em size).
class FontSubstitutes {
public:
    static QFont Songti(int pixelHeight);  // for "宋体"
    static QFont Kai(int pixelHeight);     // for "华文行楷"

    // font, drawing text in its own face alone wherever that face has every
    // character of it. Qt draws the punctuation between Chinese characters
    // (the full-width brackets of "二等奖（图书）") from a second copy of
    // the face, and the bold made up for a face without one is lost there,
    // with it the characters after them.
    static QFont OwnFace(QFont font, const QString& text);

private:
    static QString Family(const QString& preferred);
};
