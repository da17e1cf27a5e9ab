#pragma once

#include <QApplication>

// The application object. Failures are meant to be caught by the handlers'
// own guard (ErrorBox::Guard); this is the last line, so that no C++
// exception ever unwinds through Qt's event loop.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    static QString Title();
};
