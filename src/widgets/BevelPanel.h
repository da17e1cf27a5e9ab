#pragma once

#include <QWidget>

// A panel with a raised outer bevel one pixel wide (at scale 1), filled
// with the button-face colour, its caption centred. Children go inside the
// bevel.
class BevelPanel : public QWidget {
    Q_OBJECT
public:
    BevelPanel(QWidget* parent, const QString& caption, const QRect& bounds);

    QRect InnerRect() const { return rect().adjusted(bevel, bevel, -bevel, -bevel); }
    // The bevel k pixels wide, rounded, at least one.
    void SetScale(qreal k);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption;
    int bevel = 1;
};
