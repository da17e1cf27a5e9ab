#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QtGlobal>

#include <vector>

// Qt's platform plugin for the raffle, where the user has chosen none (no
// -platform argument, no QT_QPA_PLATFORM). Where an X display is offered
// (an X11 session, or a Wayland session with XWayland), the raffle goes
// through X: there its window opens centred on the desktop, where no Wayland
// compositor lets a program place its own window. Without an X display the
// choice stays Qt's (native Wayland). Made on the main thread, before the
// application object.
class PlatformChoice {
public:
    // The plugins to try, in order, given the program's arguments and the
    // values of QT_QPA_PLATFORM and DISPLAY; empty to leave it to Qt.
    static QByteArray Plugins(const QByteArrayList& arguments, const QByteArray& platformVariable,
                              const QByteArray& display);

    // argv as the application object is to get it: "-platform PLUGINS"
    // after the program's name when there is a choice to make, otherwise
    // argv as it is. The arguments live as long as this object.
    PlatformChoice(int argc, char** argv);
    Q_DISABLE_COPY_MOVE(PlatformChoice)
    int& Argc() { return count; }
    char** Argv() { return arguments.data(); }

private:
    QByteArray plugins;
    int count = 0;
    std::vector<char*> arguments;
};
