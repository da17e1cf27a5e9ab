#include "PointerHider.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

namespace {
// Often enough that the pointer is back before the hand on the mouse
// wonders where it went.
constexpr std::chrono::milliseconds kLook{100};
}  // namespace

PointerHider::PointerHider(QObject* parent) : QObject(parent), poll(new QTimer(this)) {
    poll->setInterval(kLook);
    connect(poll, &QTimer::timeout, this, &PointerHider::Look);
}

PointerHider::~PointerHider() {
    SetHidden(false);
}

void PointerHider::SetActive(bool active) {
    if (active) {
        last = QCursor::pos();
        still.start();
        poll->start();
    } else {
        poll->stop();
        SetHidden(false);
    }
}

// Polled rather than watched: movements over the lists, the button or the
// photo box go to those widgets, which do not all track the mouse.
void PointerHider::Look() {
    const QPoint now = QCursor::pos();
    if (now != last) {
        last = now;
        still.start();
        SetHidden(false);
    } else if (still.hasExpired(kIdle.count())) {
        SetHidden(true);
    }
}

void PointerHider::SetHidden(bool hide) {
    if (hide == hidden)
        return;
    hidden = hide;
    if (hide)
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}
