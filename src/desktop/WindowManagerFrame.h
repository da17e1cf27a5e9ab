#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <optional>

class QWindow;
struct xcb_connection_t;

// What an X11 window manager does with one top-level window: the frame it
// draws around it, told before the window is mapped when asked, so that
// the window can be placed by its outer frame without a visible jump; and
// where it put the window and its frame, told by the X server's events as
// they come. Everything here is in device pixels, as the X server counts
// them. Lives on the window thread, which reads the X server's events.
class WindowManagerFrame : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // For a created window; inert when there is no X11 display (offscreen,
    // Wayland).
    explicit WindowManagerFrame(const QWindow& window, QObject* parent = nullptr);
    ~WindowManagerFrame() override;

    // Whether a window manager runs that makes a window full screen when
    // asked; without one, a window asking for it must cover the screen
    // itself. False without an X11 display.
    static bool ManagesFullScreen();
    // Whether a running window manager offers to tell the frame it will
    // draw before a window is mapped.
    static bool OffersExtents();

    // Asks the window manager, before the window is mapped, for the frame
    // it will draw: ExtentsTold follows. False when there is no window
    // manager, or one that does not offer to tell the frame in advance.
    bool AskExtents();
    // The frame's widths as the window manager last told them, if it has.
    std::optional<QMargins> Extents() const;
    // The window itself, without its frame, in the root window's coordinates.
    QRect ClientArea() const;
    // Puts the window's own top-left corner (inside the frame) at point.
    void MoveClientTo(QPoint point) const;

signals:
    void ExtentsTold(QMargins extents);
    // The window or its frame moved or changed size, or its state or
    // frame changed.
    void Changed();

protected:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    quint32 Atom(const char* name) const;
    // The frame the window manager put the window in, whose moves are the
    // window's: watched for them.
    void WatchFrame();

    xcb_connection_t* connection = nullptr;
    quint32 window = 0;
    quint32 root = 0;
    quint32 frame = 0;
    quint32 extentsAtom = 0;
    quint32 stateAtom = 0;
    bool asked = false;
};
