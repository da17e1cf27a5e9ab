#pragma once

#include <QMargins>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

// What a FullScreenController asks of the desktop for one top-level window,
// and what the desktop answers. Places are in the desktop's own pixels: an
// X server's device pixels, which a scaled Qt window's logical pixels are
// not. QtWindowPlatform is the desktop the program runs on; a test stands
// a desktop of its own in.
class WindowPlatform {
public:
    enum class Kind {
        // An X11 window manager frames the window, places it, and fills a
        // screen with it when asked; it may put it elsewhere than asked.
        X11WithWindowManager,
        // Nothing frames the window: it goes where it asks, and covers a
        // screen by itself. The offscreen platform is one too.
        X11WithoutWindowManager,
        // A Wayland compositor places every window and sizes it for full
        // screen, and tells nobody where the window is.
        NativeWayland,
    };

    struct Screen {
        QString name;
        QRect geometry;
    };

    // Where the window is, as the desktop tells it.
    struct Place {
        QRect client;     // the window itself, without the frame; natively on Wayland only its size
        QMargins frame;   // around the client; none when the desktop does not say
        bool fullScreen = false;
        QString screen;   // the screen under the window's middle
        QRect Outer() const { return client.marginsAdded(frame); }
    };

    // What happens to the window, told to its controller; never from
    // within a call of the controller's.
    class Events {
    public:
        // The window manager's answer to AskFrame; nothing when it gave
        // none in time.
        virtual void FrameAnswered(std::optional<QMargins> frame) = 0;
        // The window is on screen, or has the keyboard's focus.
        virtual void Exposed() = 0;
        virtual void Activated() = 0;
        // The desktop has done what it was asked, or what it does instead:
        // nothing about the window has changed for a moment since.
        virtual void Settled(const Place& place) = 0;
        // A screen came, went or moved.
        virtual void ScreensChanged() = 0;

    protected:
        ~Events() = default;
    };

    virtual ~WindowPlatform() = default;

    void Tell(Events* listener) { events = listener; }

    virtual Kind WhatKind() const = 0;
    // The primary screen first.
    virtual std::vector<Screen> Screens() const = 0;
    // The window's size as a window, not full screen.
    virtual QSize NormalSize() const = 0;
    virtual Place Now() const = 0;
    virtual bool Exposed() const = 0;
    virtual bool Active() const = 0;

    // Before the first show: asks the window manager for the frame it will
    // draw. FrameAnswered follows when this says true.
    virtual bool AskFrame() = 0;
    // The first show, as a window whose client is at client.
    virtual void Map(QPoint client) = 0;
    virtual void Move(QPoint client) = 0;
    // Shows the window anew, made again at client: a desktop that honours
    // no move still puts a new window where it asks to be.
    virtual void Remake(QPoint client) = 0;
    virtual void ShowFullScreen(const Screen& screen) = 0;
    // Back to a window of its normal size, at client where the desktop
    // lets the program say.
    virtual void ShowNormal(std::optional<QPoint> client) = 0;
    virtual void Activate() = 0;

protected:
    Events* events = nullptr;
};
