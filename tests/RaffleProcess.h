#pragma once

#include <QImage>
#include <QProcess>
#include <QString>

#include <functional>

// The real executable, started the way an operator starts it: copied into
// a photo folder and run from there, on the current X display.
class RaffleProcess {
public:
    explicit RaffleProcess(const QByteArray& folder);
    ~RaffleProcess();

    // Before Start or Launch: the environment the program runs in (this
    // process's own otherwise).
    void SetEnvironment(const QProcessEnvironment& environment) { process.setProcessEnvironment(environment); }
    // Before Start or Launch: stderr is kept for Errors() rather than
    // passed on.
    void KeepErrors() { keepErrors = true; }
    // What the program has written on stderr so far, when kept.
    QByteArray Errors();

    bool Start(const QStringList& arguments = {});  // waits for the window
    // Starts it without waiting for anything; then WaitForMainWindow.
    bool Launch(const QStringList& arguments = {});
    // besides: a window of the same title that is not the main one (the
    // question at start, closing).
    bool WaitForMainWindow(const QString& besides = {});
    // The first visible window of the process whose name matches, other
    // than besides, once it has drawn itself, waiting up to 20 s; empty
    // when none came.
    QString WaitForWindow(const QString& namePattern, const QString& besides = {}) const;
    QString Window() const { return mainWindow; }
    QString Title() const;
    QRect Geometry() const;       // the window's place and size on the screen
    // The outer frame a window manager put around the window: the window's
    // ancestor just below the root (the window itself when there is none).
    QRect FrameGeometry() const;
    void Key(const QString& key);  // xdotool key name, e.g. "space"
    // Focuses the window and types the key as a keyboard does. Key() sends
    // synthetic events to a window that has no focus; to the focused one,
    // xdotool fakes a real press, and when the press closes the window the
    // release would go out synthetic and leave the key down, repeating.
    void KeyToFocused(const QString& window, const QString& key);
    // Types the key as a keyboard does, to whichever window has the focus,
    // with the pointer moved off every window first.
    static void Type(const QString& key);
    // Presses the window's focused button, dismissing error boxes before
    // and after, since an open box takes all input.
    void PressButton();
    // The error boxes now open, and closing them all with OK; returns how
    // many there were.
    QStringList ErrorBoxes() const;
    int DismissErrorBoxes();
    bool Running() const { return process.state() == QProcess::Running; }
    QImage Grab() const;          // the whole screen
    // Watches the area of the screen and presses Return in the window the
    // moment it changes; returns what the area showed at the press.
    QImage PressSeeing(const QRect& area) const;
    // What the screen shows where the window is.
    QImage GrabWindow() const;
    // Hands each colour the screen's pixel at point shows, as it changes
    // (sampled every few milliseconds), to seen until seen returns false;
    // whether it did so within ms. Grabbing the whole screen at each look
    // instead takes long enough under load to miss a face for seconds.
    static bool Watch(const QPoint& point, const std::function<bool(QRgb)>& seen, int ms = 20000);
    // Where the lists' rows are in the window's client area, and one row's
    // picture: the participant it shows, told apart from any other.
    static constexpr int kCandidateRowsLeft = 1 + 2;  // panel bevel, list frame
    static constexpr int kWinnerRowsLeft = 503 + 1 + 2;
    static constexpr int kRowsTop = 1 + 18 + 2;  // bevel, header, list frame
    static QImage ListRow(const QImage& window, int left, int row);
    // Rows of the list whose left edge is at listLeft in the window that
    // show any text.
    static int RowsWithText(const QImage& window, int listLeft);
    void Close();
    void Kill();  // SIGKILL: no chance to clean up
    // The exit status, or -1 when the process did not end in time.
    int WaitForExit(int ms = 10000);

    // Serves events until condition holds, for at most ms; whether it held.
    // QTRY_* count only their own waits, not the time the condition takes,
    // and a condition that grabs the screen takes longer than the wait.
    static bool Until(const std::function<bool()>& condition, int ms = 20000);

    // Runs a helper program to its end; returns its output, trimmed.
    static QString Run(const QString& program, const QStringList& arguments);

private:
    static QRect WindowGeometry(const QString& window);  // X window id

    QByteArray folder;
    QProcess process;
    bool keepErrors = false;
    QByteArray errors;
    QString mainWindow;
};
