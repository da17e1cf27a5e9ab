#include "BevelPanel.h"

#include <QPainter>

BevelPanel::BevelPanel(QWidget* parent, const QString& caption, const QRect& bounds)
    : QWidget(parent), caption(caption) {
    setGeometry(bounds);
    setFocusPolicy(Qt::NoFocus);
}

void BevelPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), pal.color(QPalette::Button));
    painter.setPen(pal.color(QPalette::WindowText));
    painter.drawText(InnerRect(), Qt::AlignCenter | Qt::TextSingleLine, caption);

    const int right = width() - 1;
    const int bottom = height() - 1;
    painter.setPen(pal.color(QPalette::Light));
    painter.drawLine(0, 0, right - 1, 0);
    painter.drawLine(0, 0, 0, bottom - 1);
    painter.setPen(pal.color(QPalette::Dark));
    painter.drawLine(right, 0, right, bottom);
    painter.drawLine(0, bottom, right, bottom);
}
