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
    QString Window() const { return window_; }
    QString Title() const;
    QRect Geometry() const;       // the window's place and size on the screen
    void Key(const QString& key);  // xdotool key name, e.g. "space"
    QImage Grab() const;          // the whole screen
    QImage GrabWindow() const { return Grab().copy(Geometry()); }
    void Close();
    // The exit status, or -1 when the process did not end in time.
    int WaitForExit(int ms = 10000);

private:
    static QString Run(const QString& program, const QStringList& arguments);

    QByteArray folder_;
    QProcess process_;
    QString window_;
};
