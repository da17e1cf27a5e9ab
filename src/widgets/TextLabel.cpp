/*
 * Draws one line of text over the button-face fill, left and top or centred, in the set colour or
 * the palette's window-text colour. Each setter repaints. A left press followed by a left release
 * inside the label emits Clicked.
 */
#include "TextLabel.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

TextLabel::TextLabel(QWidget* parent, const QString& text, const QFont& font, const QRect& bounds)
    : QWidget(parent), text(text) {
    setFont(font);
    setGeometry(bounds);
    setFocusPolicy(Qt::NoFocus);
}

void TextLabel::SetText(const QString& shown) {
    text = shown;
    update();
}

void TextLabel::SetElidedInTheMiddle(bool on) {
    elided = on;
    update();
}

void TextLabel::SetTextColor(const QColor& colour) {
    textColor = colour;
    update();
}

void TextLabel::SetCentered(bool on) {
    centered = on;
    update();
}

void TextLabel::SizeToText() {
    const QFontMetrics metrics(font());
    // The width is the text's advance and the height the font's line height; elision and centring
    // are not considered.
    resize(metrics.horizontalAdvance(text), metrics.height());
}

void TextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(textColor.isValid() ? textColor : palette().color(QPalette::WindowText));
    const int flags = Qt::TextSingleLine | (centered ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
    // Elided, a text wider than the label keeps its start and end around "…".
    painter.drawText(rect(), flags, elided ? fontMetrics().elidedText(text, Qt::ElideMiddle, width()) : text);
}

void TextLabel::mousePressEvent(QMouseEvent* event) {
    pressed = event->button() == Qt::LeftButton;
}

void TextLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the label, or a press by another button, gives no click; pressed is
    // cleared either way.
    const bool click = pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed = false;
    if (click)
        emit Clicked();
}
