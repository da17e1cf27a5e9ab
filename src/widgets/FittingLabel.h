#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <vector>

// One line of text, centred, as large as fits the label's rectangle, on the
// button-face colour: a main part and, after it, a detail that gives way
// when the line is long. Each line the label may show is fitted on its own,
// once, from the rectangle itself, so that the text stays sharp at any
// scale of the layout and holds still from one count to the next.
//
// The main part is never made smaller for a detail longer than a short one
// (kShortDetailEms): past that, the detail alone is drawn smaller, beside
// it, on one line or wrapped onto two, and what does not fit in two is cut
// short with "…"; the whole line is then the label's tooltip.
//
// The characters of every line are drawn aside, each into a picture of its
// own, whenever the sizes or the colour change; a paint puts the pictures
// side by side. Qt keeps no glyph larger than 64 pixels in its cache, and
// draws such a glyph from its outline at every paint, milliseconds for a
// line of Chinese in full screen. Window thread.
class FittingLabel : public QWidget {
    Q_OBJECT
public:
    // A detail this wide, in ems (a Chinese character is one), goes on the
    // main part's line at the main part's size, whatever else fits.
    static constexpr qreal kShortDetailEms = 4;

    // A line the label may show: the main part ("三等奖 3/3") and what
    // follows it after a space ("蓝牙音箱"), which may be empty.
    struct Line {
        QString main;
        QString detail;
    };

    // font gives the family and weight; its size is the label's own.
    FittingLabel(QWidget* parent, const QFont& font, const QRect& bounds);

    // The lines the label may show, each fitted on its own.
    void SetLines(const QList<Line>& possible);
    // Shows the line-th of them, main in place of its own main part, as
    // wide or narrower ("三等奖 1/3" for "三等奖 3/3"), at the sizes the line
    // was fitted to.
    void Show(int line, const QString& main);
    // The shown line whole: its main part, a space and its detail.
    QString Text() const;
    void SetTextColor(const QColor& colour);

    // The pixel sizes the shown line's main part and detail are drawn at,
    // and the detail as drawn: one or two lines, the last perhaps cut short.
    int TextPixelSize() const;
    int DetailPixelSize() const;
    QStringList DetailShown() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // One line as it is drawn.
    struct Fitted {
        int mainSize = 1;
        int detailSize = 1;
        QStringList detailLines;  // none without a detail
    };
    // One character drawn aside at one size: its picture, drawn pad pixels
    // in from the left at the font's ascent, and its advance.
    struct Glyph {
        QImage picture;
        qreal advance = 0;
        qreal pad = 0;
    };

    void Fit();
    Fitted FitLine(const Line& line) const;
    QStringList DetailLines(const QString& detail, int size, qreal width) const;
    void DrawGlyphsAside();
    void DrawAside(const QString& text, int size);
    qreal Advance(const QString& text, int size) const;
    void DrawRun(QPainter& painter, const QString& text, int size, qreal x, qreal baseline) const;
    void ShowToolTip();
    QFont FontAt(int pixelSize) const;
    QColor TextColour() const;

    QList<Line> lines;
    std::vector<Fitted> fitted;
    int shown = -1;
    QString shownMain;
    QColor textColor;
    QHash<quint64, Glyph> glyphs;  // by pixel size and character
};
