#pragma once

#include <QImage>
#include <QProcess>
#include <QString>

// The real executable, started the way an operator starts it: copied into
// a photo folder and run from there, on the current X display.
class RaffleProcess {
public:
    explicit RaffleProcess(const QByteArray& folder);
    ~RaffleProcess();

    bool Start();                 // waits for the window
    QString Window() const { return mainWindow; }
    QString Title() const;
    QRect Geometry() const;       // the window's place and size on the screen
    void Key(const QString& key);  // xdotool key name, e.g. "space"
    // Presses the window's focused button, dismissing error boxes before
    // and after, since an open box takes all input.
    void PressButton();
    // The error boxes now open, and closing them all with OK; returns how
    // many there were.
    QStringList ErrorBoxes() const;
    int DismissErrorBoxes();
    bool Running() const { return process.state() == QProcess::Running; }
    QImage Grab() const;          // the whole screen
    // Saves the area of the screen, then presses Return in the window at
    // once; returns what the area showed the instant before the press.
    QImage PressSeeing(const QRect& area) const;
    QImage GrabWindow() const { return Grab().copy(Geometry()); }
    void Close();
    // The exit status, or -1 when the process did not end in time.
    int WaitForExit(int ms = 10000);

private:
    static QString Run(const QString& program, const QStringList& arguments);

    QByteArray folder;
    QProcess process;
    QString mainWindow;
};
