#include "FittingLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Measured at a large size: a font's metrics grow in proportion to it, up
// to rounding, which a small size would make large.
constexpr int kMeasuringSize = 200;

// Room left at both ends, and above and below, in parts of the rectangle:
// a glyph may reach a little beyond its advance.
constexpr qreal kMargin = 0.04;

// The characters a main part may show besides its own: the counts.
const QString kCountCharacters = QStringLiteral("0123456789/ ");

quint64 GlyphKey(int size, char32_t c) {
    return quint64(size) << 32 | c;
}

int Floored(qreal size) {
    return std::max(1, int(std::floor(size)));
}

}  // namespace

FittingLabel::FittingLabel(QWidget* parent, const QFont& font, const QRect& bounds) : QWidget(parent) {
    setFont(font);
    setGeometry(bounds);
    setFocusPolicy(Qt::NoFocus);
}

void FittingLabel::SetLines(const QList<Line>& possible) {
    lines = possible;
    shown = -1;
    shownMain.clear();
    Fit();
}

void FittingLabel::Show(int line, const QString& main) {
    if (line == shown && main == shownMain)
        return;
    shown = line >= 0 && line < lines.size() ? line : -1;
    shownMain = main;
    ShowToolTip();
    update();
}

QString FittingLabel::Text() const {
    if (shown < 0)
        return {};
    const QString& detail = lines[shown].detail;
    return detail.isEmpty() ? shownMain : shownMain + u' ' + detail;
}

int FittingLabel::TextPixelSize() const {
    return shown < 0 ? 0 : fitted[size_t(shown)].mainSize;
}

int FittingLabel::DetailPixelSize() const {
    return shown < 0 ? 0 : fitted[size_t(shown)].detailSize;
}

QStringList FittingLabel::DetailShown() const {
    return shown < 0 ? QStringList() : fitted[size_t(shown)].detailLines;
}

void FittingLabel::SetTextColor(const QColor& colour) {
    textColor = colour;
    DrawGlyphsAside();
    update();
}

QFont FittingLabel::FontAt(int pixelSize) const {
    QFont sized = font();
    sized.setPixelSize(pixelSize);
    return sized;
}

QColor FittingLabel::TextColour() const {
    return textColor.isValid() ? textColor : palette().color(QPalette::WindowText);
}

void FittingLabel::Fit() {
    std::vector<Fitted> now;
    for (const Line& line : lines)
        now.push_back(FitLine(line));
    const bool changed = now.size() != fitted.size() ||
                         !std::equal(now.begin(), now.end(), fitted.begin(), [](const Fitted& a, const Fitted& b) {
                             return a.mainSize == b.mainSize && a.detailSize == b.detailSize &&
                                    a.detailLines == b.detailLines;
                         });
    fitted = std::move(now);
    if (changed || glyphs.isEmpty())
        DrawGlyphsAside();
    ShowToolTip();
    update();
}

// The largest sizes at which the line fits the rectangle, less its margins.
FittingLabel::Fitted FittingLabel::FitLine(const Line& line) const {
    const QFontMetricsF metrics(FontAt(kMeasuringSize));
    const qreal room = 1 - 2 * kMargin;
    const qreal width = this->width() * room;
    const qreal height = this->height() * room;
    // Per pixel of size: a line's height, and the width of a text.
    const qreal lineHeight = metrics.height() / kMeasuringSize;
    const auto perPixel = [&metrics](const QString& text) { return metrics.horizontalAdvance(text) / kMeasuringSize; };
    const auto sizeFor = [&](qreal textWidth) {
        return textWidth > 0 ? std::min(height / lineHeight, width / textWidth) : height / lineHeight;
    };

    Fitted fit;
    if (line.detail.isEmpty()) {
        fit.mainSize = fit.detailSize = Floored(sizeFor(perPixel(line.main)));
        return fit;
    }
    const qreal mainWidth = perPixel(line.main + u' ');
    const qreal whole = sizeFor(mainWidth + perPixel(line.detail));
    const qreal withShortDetail = sizeFor(mainWidth + kShortDetailEms);
    if (whole >= withShortDetail) {
        fit.mainSize = fit.detailSize = Floored(whole);
        fit.detailLines = QStringList{line.detail};
        return fit;
    }
    // Main keeps the size it has with a short detail; the detail takes what
    // is left beside it, on one line, or on two if they are larger.
    fit.mainSize = Floored(withShortDetail);
    const qreal left = width - mainWidth * fit.mainSize;
    const qreal oneLine = std::min<qreal>(fit.mainSize, left / perPixel(line.detail));
    const qreal twoLines = std::min<qreal>(fit.mainSize, height / 2 / lineHeight);
    fit.detailSize = Floored(std::max(oneLine, twoLines));
    fit.detailLines = oneLine >= twoLines ? QStringList{line.detail} : DetailLines(line.detail, fit.detailSize, left);
    return fit;
}

// detail wrapped onto two lines of width at size, where it may break
// (between any two Chinese characters, between words), the second cut
// short with "…" where the rest does not fit.
QStringList FittingLabel::DetailLines(const QString& detail, int size, qreal width) const {
    const QFont sized = FontAt(size);
    QTextLayout layout(detail, sized);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    layout.endLayout();
    const QString head = detail.left(first.textLength()).trimmed();
    const QString rest = detail.mid(first.textLength()).trimmed();
    if (rest.isEmpty())
        return {head};
    return {head, QFontMetricsF(sized).elidedText(rest, Qt::ElideRight, width)};
}

void FittingLabel::ShowToolTip() {
    // Where the detail gave way, the whole line is a hover away.
    const bool gaveWay = shown >= 0 && !lines[shown].detail.isEmpty() &&
                         (fitted[size_t(shown)].detailLines.size() > 1 ||
                          fitted[size_t(shown)].detailSize < fitted[size_t(shown)].mainSize);
    setToolTip(gaveWay ? Text() : QString());
}

void FittingLabel::DrawGlyphsAside() {
    glyphs.clear();
    for (size_t i = 0; i < fitted.size(); ++i) {
        DrawAside(lines[int(i)].main + kCountCharacters, fitted[i].mainSize);
        DrawAside(fitted[i].detailLines.join(QString()), fitted[i].detailSize);
    }
}

void FittingLabel::DrawAside(const QString& text, int size) {
    const QFont sized = FontAt(size);
    const QFontMetricsF metrics(sized);
    // A brush stroke may reach beyond the character's advance.
    const qreal pad = std::ceil(size * 0.25);
    const qreal ratio = devicePixelRatioF();
    for (const char32_t c : text.toUcs4()) {
        if (glyphs.contains(GlyphKey(size, c)))
            continue;
        const QString character = QString::fromUcs4(&c, 1);
        Glyph glyph;
        glyph.advance = metrics.horizontalAdvance(character);
        glyph.pad = pad;
        const QSizeF pictureSize(glyph.advance + 2 * pad, metrics.height());
        glyph.picture = QImage((pictureSize * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        glyph.picture.setDevicePixelRatio(ratio);
        glyph.picture.fill(Qt::transparent);
        QPainter painter(&glyph.picture);
        painter.setFont(sized);
        painter.setPen(TextColour());
        painter.drawText(QPointF(pad, metrics.ascent()), character);
        glyphs.insert(GlyphKey(size, c), std::move(glyph));
    }
}

qreal FittingLabel::Advance(const QString& text, int size) const {
    const QFontMetricsF metrics(FontAt(size));
    qreal advance = 0;
    for (const char32_t c : text.toUcs4()) {
        const auto glyph = glyphs.constFind(GlyphKey(size, c));
        advance += glyph != glyphs.constEnd() ? glyph->advance : metrics.horizontalAdvance(QString::fromUcs4(&c, 1));
    }
    return advance;
}

// The text's characters side by side from x, on baseline: their pictures,
// or drawn as they come where none was drawn aside.
void FittingLabel::DrawRun(QPainter& painter, const QString& text, int size, qreal x, qreal baseline) const {
    const QFontMetricsF metrics(FontAt(size));
    for (const char32_t c : text.toUcs4()) {
        const auto glyph = glyphs.constFind(GlyphKey(size, c));
        if (glyph != glyphs.constEnd()) {
            painter.drawImage(QPointF(x - glyph->pad, baseline - metrics.ascent()), glyph->picture);
            x += glyph->advance;
            continue;
        }
        const QString character = QString::fromUcs4(&c, 1);
        painter.setFont(FontAt(size));
        painter.setPen(TextColour());
        painter.drawText(QPointF(x, baseline), character);
        x += metrics.horizontalAdvance(character);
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

// The main part on the middle of the rectangle's height, the detail on its
// baseline or, on two lines, in the middle; the whole centred across.
void FittingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (shown < 0)
        return;
    const Fitted& fit = fitted[size_t(shown)];
    const qreal mainWidth = Advance(shownMain, fit.mainSize);
    const qreal space = fit.detailLines.isEmpty() ? 0 : Advance(QStringLiteral(" "), fit.mainSize);
    qreal detailWidth = 0;
    for (const QString& detailLine : fit.detailLines)
        detailWidth = std::max(detailWidth, Advance(detailLine, fit.detailSize));
    qreal x = (width() - (mainWidth + space + detailWidth)) / 2;
    const QFontMetricsF mainMetrics(FontAt(fit.mainSize));
    const qreal baseline = (height() - mainMetrics.height()) / 2 + mainMetrics.ascent();
    DrawRun(painter, shownMain, fit.mainSize, x, baseline);
    x += mainWidth + space;
    if (fit.detailLines.size() == 1) {
        DrawRun(painter, fit.detailLines.front(), fit.detailSize, x, baseline);
        return;
    }
    const QFontMetricsF detailMetrics(FontAt(fit.detailSize));
    const qreal top = (height() - detailMetrics.height() * qreal(fit.detailLines.size())) / 2;
    for (qsizetype i = 0; i < fit.detailLines.size(); ++i)
        DrawRun(painter, fit.detailLines[i], fit.detailSize, x, top + detailMetrics.height() * qreal(i) + detailMetrics.ascent());
}
