#pragma once

#include <QApplication>
#include <QIcon>

// The application object. Failures are meant to be caught by the handlers'
// own guard (ErrorBox::Guard); this is the last line, so that no C++
// exception ever unwinds through Qt's event loop.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    static QString Title();
    // The red paper-cut ox, at 16, 32 and 48 pixels.
    static QIcon Icon();
};
