#include "FittingLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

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
    glyphs.clear();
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
    DrawGlyphsAside();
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
    const int fitting = std::max(1, int(std::floor(size)));
    if (fitting != pixelSize || glyphs.isEmpty()) {
        pixelSize = fitting;
        DrawGlyphsAside();
    }
    update();
}

void FittingLabel::DrawGlyphsAside() {
    glyphs.clear();
    if (texts.isEmpty())
        return;
    const QFont textFont = TextFont();
    const QFontMetricsF metrics(textFont);
    // A brush stroke may reach beyond the character's advance.
    pad = std::ceil(pixelSize * 0.25);
    const qreal ratio = devicePixelRatioF();
    const QColor colour = textColor.isValid() ? textColor : palette().color(QPalette::WindowText);
    for (const char32_t c : (texts.join(QString()) + QStringLiteral("0123456789/ ")).toUcs4()) {
        if (glyphs.contains(c))
            continue;
        const QString character = QString::fromUcs4(&c, 1);
        Glyph glyph;
        glyph.advance = metrics.horizontalAdvance(character);
        const QSizeF size(glyph.advance + 2 * pad, metrics.height());
        glyph.picture = QImage((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        glyph.picture.setDevicePixelRatio(ratio);
        glyph.picture.fill(Qt::transparent);
        QPainter painter(&glyph.picture);
        painter.setFont(textFont);
        painter.setPen(colour);
        painter.drawText(QPointF(pad, metrics.ascent()), character);
        glyphs.insert(c, std::move(glyph));
    }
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
    const std::vector<char32_t> characters = [this] {
        const QList<uint> ucs4 = text.toUcs4();
        return std::vector<char32_t>(ucs4.begin(), ucs4.end());
    }();
    const bool aside = std::all_of(characters.begin(), characters.end(), [this](char32_t c) { return glyphs.contains(c); });
    if (!aside) {
        // A text not among those foreseen, drawn as it comes.
        painter.setFont(TextFont());
        painter.setPen(textColor.isValid() ? textColor : palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text);
        return;
    }
    const QFontMetricsF metrics(TextFont());
    qreal width = 0;
    for (const char32_t c : characters)
        width += glyphs[c].advance;
    qreal x = (this->width() - width) / 2;
    const qreal top = (height() - metrics.height()) / 2;
    for (const char32_t c : characters) {
        const Glyph& glyph = glyphs[c];
        painter.drawImage(QPointF(x - pad, top), glyph.picture);
        x += glyph.advance;
    }
}
