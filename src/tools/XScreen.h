#pragma once

#include <QImage>
#include <QList>
#include <QRect>

class QRegularExpression;
struct _XDisplay;

// A connection to the X display named by $DISPLAY, for the demo's and the
// tests' tools: what the screen shows, and which windows a process has.
// Xlib stays inside: its macros clash with Qt's names. Errors of the X
// server (a window gone meanwhile) are passed over, for the whole process.
class XScreen {
public:
    using WindowId = unsigned long;

    XScreen();  // IsOpen() says whether it connected
    ~XScreen();
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    bool IsOpen() const { return display != nullptr; }
    _XDisplay* Display() const { return display; }

    QSize Size() const;  // the screen's
    // The screen's pixels in area, which lies on the screen; null when the
    // server gives none.
    QImage Shot(const QRect& area) const;
    // Where the window is on the screen, and its size; empty when it is
    // gone.
    QRect Area(WindowId window) const;
    // What the screen shows where the window is, the window's size, what
    // lies off the screen black; null when the window is gone.
    QImage ShotOfWindow(WindowId window) const;
    // The viewable windows of process pid whose name matches name, as
    // `xdotool search --onlyvisible --pid PID --name NAME` finds them.
    QList<WindowId> WindowsOf(qint64 pid, const QRegularExpression& name) const;

private:
    _XDisplay* display;
};
