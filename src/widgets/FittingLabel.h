#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QWidget>

// One line of text, centred, as large as fits the label's rectangle, on the
// button-face colour. The size is one for every text the label may show, so
// that it holds still from one text to the next, and is worked out from
// the rectangle itself: the text stays sharp at any scale of the layout.
// The characters of every text it may show are drawn aside, each into a
// picture of its own, whenever the size or the colour changes; a paint
// puts the pictures side by side. Qt keeps no glyph larger than 64 pixels
// in its cache, and draws such a glyph from its outline at every paint,
// milliseconds for a line of Chinese in full screen.
class FittingLabel : public QWidget {
    Q_OBJECT
public:
    // font gives the family and weight; its size is the label's own.
    FittingLabel(QWidget* parent, const QFont& font, const QRect& bounds);

    // The texts the label may show; a text shown later that is not among
    // them is drawn at the same size, and may be cut off.
    void SetTexts(const QStringList& possible);
    void SetText(const QString& shown);
    QString Text() const { return text; }
    void SetTextColor(const QColor& colour);
    // The pixel size the text is drawn at.
    int TextPixelSize() const { return pixelSize; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // One character drawn aside: its picture, drawn pad pixels in from the
    // left at the font's ascent, and its advance.
    struct Glyph {
        QImage picture;
        qreal advance = 0;
    };

    void Fit();
    void DrawGlyphsAside();
    QFont TextFont() const;

    QStringList texts;
    QString text;
    QColor textColor;
    int pixelSize = 1;
    qreal pad = 0;
    QHash<char32_t, Glyph> glyphs;
};
