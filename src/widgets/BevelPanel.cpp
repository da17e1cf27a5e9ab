/*
 * Paints a button-face panel with its caption centred inside the bevel, then draws the bevel as
 * rings, light on top and left, dark on right and bottom.
 */
#include "BevelPanel.h"

#include <QPainter>

BevelPanel::BevelPanel(QWidget* parent, const QString& caption, const QRect& bounds)
    : QWidget(parent), caption(caption) {
    setGeometry(bounds);
    setFocusPolicy(Qt::NoFocus);
}

void BevelPanel::SetScale(qreal k) {
    // qRound(1.4) is 1 and qRound(2.5) is 3; a scale under 0.5 rounds to 0, which is raised to 1.
    bevel = qMax(1, qRound(k));
    update();
}

void BevelPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), pal.color(QPalette::Button));
    painter.setPen(pal.color(QPalette::WindowText));
    painter.drawText(InnerRect(), Qt::AlignCenter | Qt::TextSingleLine, caption);

    // Light along the top and left, dark along the right and bottom, each
    // line one ring further in.
    for (int ring = 0; ring < bevel; ++ring) {
        const int right = width() - 1 - ring;
        const int bottom = height() - 1 - ring;
        painter.setPen(pal.color(QPalette::Light));
        // The light lines stop one pixel short so that the dark lines own the corner pixels.
        painter.drawLine(ring, ring, right - 1, ring);
        painter.drawLine(ring, ring, ring, bottom - 1);
        painter.setPen(pal.color(QPalette::Dark));
        painter.drawLine(right, ring, right, bottom);
        painter.drawLine(ring, bottom, right, bottom);
    }
}
