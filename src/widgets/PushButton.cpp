/*
 * Makes Return and Enter click the button while it has the focus. A held key's repeats are
 * ignored, and other keys go to QPushButton.
 */
#include "PushButton.h"

#include <QKeyEvent>

PushButton::PushButton(QWidget* parent, const QString& caption, const QRect& bounds)
    : QPushButton(caption, parent) {
    setGeometry(bounds);
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
}

void PushButton::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}
