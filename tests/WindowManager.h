#pragma once

#include <QProcess>
#include <QTemporaryDir>

// A window manager (openbox, fluxbox) managing the current X display for a
// test, with its own default settings rather than those of whoever runs the
// tests.
class WindowManager {
public:
    explicit WindowManager(const QString& program = QStringLiteral("openbox"));
    ~WindowManager();

    // Starts it and waits until it has taken over the display; false (and
    // why, in Failure()) when it did not.
    bool Start();
    QString Failure() const { return failure; }

    // Sets the desktop's Xft.dpi, which Qt reads at start and scales by.
    static void SetDesktopDpi(int dpi);

private:
    QString program;
    QTemporaryDir home;
    QProcess process;
    QString failure;
};
