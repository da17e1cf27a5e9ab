#pragma once

#include <QFont>

// The layout's fonts on this desktop: "宋体" and "华文行楷" are rarely
// installed on Linux, so their Arphic look-alikes stand in, at the same
// character height (internal leading not counted, i.e. the em size).
class FontSubstitutes {
public:
    static QFont Songti(int pixelHeight);  // for "宋体"
    static QFont Kai(int pixelHeight);     // for "华文行楷"

private:
    static QString Family(const QString& preferred);
};
