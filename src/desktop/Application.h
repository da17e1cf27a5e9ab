#pragma once

#include "base/Failure.h"

#include <QApplication>
#include <QIcon>
#include <QStringList>

#include <functional>

class QScreen;

// The application object. Failures are meant to be caught by the handlers'
// own guard (ErrorBox::Guard); this is the last line, so that no C++
// exception ever unwinds through Qt's event loop: what escapes an event
// goes to the handler given, which the program's top sets to show it.
class Application : public QApplication {
public:
    // Called from the event loop with what an event raised; it may be in
    // the middle of a paint.
    using FailureHandler = std::function<void(const Failure&)>;

    Application(int& argc, char** argv, FailureHandler onFailure);

    bool notify(QObject* receiver, QEvent* event) override;

    // The screen with this name, as xrandr names it ("HDMI-1"), or null.
    static QScreen* ScreenNamed(const QString& name);
    static QStringList ScreenNames();

    static QString Title();
    // The red paper-cut ox, at 16, 32 and 48 pixels.
    static QIcon Icon();

private:
    const FailureHandler onFailure;
};
