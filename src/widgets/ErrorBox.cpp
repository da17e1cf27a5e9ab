#include "ErrorBox.h"

#include "base/Failure.h"
#include "base/ThreadCheck.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QQueue>
#include <QScopeGuard>
#include <QTimer>

#include <new>
#include <stdexcept>

namespace {

ErrorBox::Presenter& OtherPresenter() {
    static ErrorBox::Presenter presenter;
    return presenter;
}

// The window thread's own (checked): a box is open, and what waits behind it.
bool boxOpen = false;
QQueue<QString> waiting;

void Present(const QString& message) {
    const QString caption = QGuiApplication::applicationDisplayName();
    const QString text = ErrorBox::BoxText(message);
    if (OtherPresenter()) {
        OtherPresenter()(caption, text);
        return;
    }
    // Owned by the application, not by a window: it blocks every window of
    // the program while it is open.
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace

QString ErrorBox::BoxText(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void ErrorBox::Show(const QString& message) {
    if (const QThread* window = WindowThread())
        CheckOnThread(window, "ErrorBox");
    // The box's own event loop runs paints and posted calls, which may
    // report further failures: they queue here instead of stacking boxes
    // that would take every click the operator makes.
    waiting.enqueue(message);
    if (boxOpen)
        return;
    boxOpen = true;
    const auto closed = qScopeGuard([] { boxOpen = false; });
    while (!waiting.isEmpty())
        Present(waiting.dequeue());
}

void ErrorBox::ShowLater(const QString& message) {
    QTimer::singleShot(0, qApp, [message] { Show(message); });
}

ScopedOverride<ErrorBox::Presenter> ErrorBox::PresentElsewhere(Presenter presenter) {
    return {OtherPresenter(), std::move(presenter)};
}
