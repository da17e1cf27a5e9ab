#include "FittingLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

// Measured at a large size: a font's metrics grow in proportion to it, up
// to rounding, which a small size would make large.
constexpr int kMeasuringSize = 200;

// Room left at both ends, and above and below, in parts of the rectangle:
// a glyph may reach a little beyond its advance.
constexpr qreal kMargin = 0.04;

}  // namespace

FittingLabel::FittingLabel(QWidget* parent, const QFont& font, const QRect& bounds) : QWidget(parent) {
    setFont(font);
    setGeometry(bounds);
    setFocusPolicy(Qt::NoFocus);
}

void FittingLabel::SetTexts(const QStringList& possible) {
    texts = possible;
    Fit();
}

void FittingLabel::SetText(const QString& shown) {
    if (shown == text)
        return;
    text = shown;
    update();
}

void FittingLabel::SetTextColor(const QColor& colour) {
    textColor = colour;
    update();
}

QFont FittingLabel::TextFont() const {
    QFont textFont = font();
    textFont.setPixelSize(pixelSize);
    return textFont;
}

void FittingLabel::Fit() {
    QFont measuring = font();
    measuring.setPixelSize(kMeasuringSize);
    const QFontMetricsF metrics(measuring);
    qreal widest = 0;
    for (const QString& possible : texts)
        widest = std::max(widest, metrics.horizontalAdvance(possible));
    const qreal room = 1 - 2 * kMargin;
    qreal size = kMeasuringSize * height() * room / metrics.height();
    if (widest > 0)
        size = std::min(size, kMeasuringSize * width() * room / widest);
    pixelSize = std::max(1, int(std::floor(size)));
    // Ready in the font engine's cache: at full-screen size a Chinese glyph
    // drawn for the first time takes milliseconds.
    if (!texts.isEmpty()) {
        QImage aside(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&aside);
        painter.setFont(TextFont());
        painter.drawText(0, 0, texts.join(QString()) + QStringLiteral("0123456789/ "));
    }
    update();
}

void FittingLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Fit();
}

void FittingLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        Fit();
}

void FittingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setFont(TextFont());
    painter.setPen(textColor.isValid() ? textColor : palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text);
}
