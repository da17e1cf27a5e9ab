#pragma once

#include <QColor>
#include <QWidget>

// A text label: fills its rectangle with the button-face colour and draws its
// text in one line. A self-sizing label keeps its left and top edges and takes
// the size of its text in its font.
class TextLabel : public QWidget {
    Q_OBJECT
public:
    TextLabel(QWidget* parent, const QString& text, const QFont& font, const QRect& bounds);

    QString Text() const { return text; }
    void SetText(const QString& shown);
    void SetTextColor(const QColor& colour);
    void SetCentered(bool on);
    // A text wider than the label loses its middle to "…" (a long path).
    void SetElidedInTheMiddle(bool on);
    void SizeToText();

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString text;
    QColor textColor;
    bool centered = false;
    bool elided = false;
    bool pressed = false;
};
