#pragma once

#include <QWidget>

// A panel with a raised outer bevel one pixel wide, filled with the
// button-face colour, its caption centred. Children go 1 pixel inside.
class BevelPanel : public QWidget {
    Q_OBJECT
public:
    BevelPanel(QWidget* parent, const QString& caption, const QRect& bounds);

    QRect InnerRect() const { return rect().adjusted(1, 1, -1, -1); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption;
};
