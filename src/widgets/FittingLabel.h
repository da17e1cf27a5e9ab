#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

// One line of text, centred, as large as fits the label's rectangle, on the
// button-face colour. The size is one for every text the label may show, so
// that it holds still from one text to the next, and is worked out from
// the rectangle itself: the text stays sharp at any scale of the layout.
// The glyphs of every text it may show are drawn aside whenever the size
// changes, so that showing another text later costs no glyph rendering.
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
    void Fit();
    QFont TextFont() const;

    QStringList texts;
    QString text;
    QColor textColor;
    int pixelSize = 1;
};
