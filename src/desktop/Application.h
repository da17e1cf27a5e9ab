#pragma once

#include <QApplication>
#include <QIcon>
#include <QStringList>

class QScreen;

// The application object. Failures are meant to be caught by the handlers'
// own guard (ErrorBox::Guard); this is the last line, so that no C++
// exception ever unwinds through Qt's event loop.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The screen with this name, as xrandr names it ("HDMI-1"), or null.
    static QScreen* ScreenNamed(const QString& name);
    static QStringList ScreenNames();

    static QString Title();
    // The red paper-cut ox, at 16, 32 and 48 pixels.
    static QIcon Icon();
};
