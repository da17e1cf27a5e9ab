#pragma once

#include <QMargins>
#include <QPoint>
#include <QSize>

#include <chrono>
#include <optional>

class QWindow;
struct xcb_connection_t;

// The frame an X11 window manager will put around a top-level window, asked
// for before the window is mapped, so that the window can be placed by its
// outer frame without a visible jump. Everything here is in device pixels,
// as the X server counts them.
class WindowManagerFrame {
public:
    // For a created, not yet mapped window.
    explicit WindowManagerFrame(const QWindow& window);

    // The frame's widths (left, top, right, bottom), waiting up to wait for
    // the window manager's answer. Nothing when there is no X11 display
    // (offscreen, Wayland), no window manager, one that does not offer to
    // tell the frame in advance, or no answer in time.
    std::optional<QMargins> Extents(std::chrono::milliseconds wait) const;

    // Whether a window manager runs that makes a window full screen when
    // asked; without one, a window asking for it must cover the screen itself.
    bool ManagesFullScreen() const;

    QSize ClientSize() const;
    // The root window: on X11 the virtual screen that covers all monitors.
    QSize DesktopSize() const;
    // Puts the window's own top-left corner (inside the frame) at point.
    void MoveClientTo(QPoint point) const;

private:
    // Whether a running window manager names hint in _NET_SUPPORTED.
    bool WindowManagerSupports(const char* hint) const;
    quint32 Atom(const char* name) const;

    xcb_connection_t* connection = nullptr;
    quint32 window = 0;
    quint32 root = 0;
};
