/*
 * A single line of text that paints itself over the button colour and emits Clicked when a
 * left-button press is released inside it.
 */
#include "TLabel.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

TLabel::TLabel(QWidget* parent, const QString& text, const QFont& font, const QRect& bounds)
    : QWidget(parent), text_(text) {
    setFont(font);
    setGeometry(bounds);
    setFocusPolicy(Qt::NoFocus);
}

void TLabel::SetTextColor(const QColor& color) {
    color_ = color;
    update();
}

void TLabel::SetCentered(bool centered) {
    centered_ = centered;
    update();
}

void TLabel::SizeToText() {
    const QFontMetrics metrics(font());
    resize(metrics.horizontalAdvance(text_), metrics.height());
}

void TLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    // An invalid colour, as before any SetTextColor, means the palette's window text.
    painter.setPen(color_.isValid() ? color_ : palette().color(QPalette::WindowText));
    const int flags = Qt::TextSingleLine | (centered_ ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
    painter.drawText(rect(), flags, text_);
}

void TLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Both the press and the release must be of the left button, and the release must fall inside
    // the label; pressing here and releasing outside is no click.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        emit Clicked();
}
