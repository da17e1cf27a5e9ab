#pragma once

#include <QRect>
#include <QSize>

#include <algorithm>

// The window's layout drawn k times its size, as full screen draws it.
class LayoutScale {
public:
    // The largest scale at which layout fits in area.
    static qreal ToFit(QSize area, QSize layout) {
        return std::min(qreal(area.width()) / layout.width(), qreal(area.height()) / layout.height());
    }

    // A rectangle of the layout at scale k: its edges rounded, so that
    // rectangles side by side stay side by side.
    static QRect Scaled(const QRect& rect, qreal k) {
        const int left = qRound(rect.left() * k);
        const int top = qRound(rect.top() * k);
        return QRect(left, top, qRound((rect.left() + rect.width()) * k) - left,
                     qRound((rect.top() + rect.height()) * k) - top);
    }
};
