#pragma once

#include <QPushButton>

// The desktop's push button. Pressed by a click, or by Space or Enter while
// it has the focus (Qt's own button takes Enter only in dialogs).
class PushButton : public QPushButton {
    Q_OBJECT
public:
    PushButton(QWidget* parent, const QString& caption, const QRect& bounds);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
