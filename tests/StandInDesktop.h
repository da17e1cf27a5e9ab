#pragma once

#include "desktop/WindowPlatform.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QString>

#include <deque>
#include <functional>
#include <vector>

// A desktop for a full-screen controller to ask, acting as the real ones
// were seen to act: an X11 window manager that tells its frame or not,
// honours moves or not, puts a window back where it was or elsewhere; an X
// display with none; a Wayland compositor. It answers later, as a desktop
// does: Answer delivers what it has to tell, until it has nothing more.
class StandInDesktop : public WindowPlatform {
public:
    enum class FrameAnswer { BeforeMap, AfterMap, NotOffered };
    enum class Restore { WhereAsked, Remembered, TopLeft };

    struct Behaviour {
        Kind kind = Kind::X11WithWindowManager;
        QMargins frame;  // drawn around the window
        FrameAnswer frameAnswer = FrameAnswer::NotOffered;
        bool honoursMoves = true;
        // Where a window made at a point lands, from there.
        QPoint madeOffset;
        // Every new window goes centred on this screen, whatever it asks.
        QString placesOn;
        // Full screen fills this screen, whatever the window is on.
        QString fills;
        // Where a window goes back to from full screen, before any move
        // asked of it: the place asked; the place it had, moved by
        // leaveDrift; the top left of the desktop.
        Restore restore = Restore::WhereAsked;
        QPoint leaveDrift;
        // A new window first shows here, and only a moment later where the
        // desktop places it.
        std::optional<QPoint> placedLate;
    };

    static Behaviour Named(const QString& desktop);

    explicit StandInDesktop(Behaviour behaviour);

    // Delivers what the desktop has to tell, as its events come, until it
    // has nothing more; false when it never ends.
    bool Answer();

    // What the operator or the hardware does. The desktop starts with a
    // laptop's screen alone.
    void Plug(const QString& screen, const QRect& geometry);
    void Unplug(const QString& screen);
    void MoveScreen(const QString& screen, QPoint to);
    void Drag(QPoint client);
    void MakeFullScreenItself();

    QRect Client() const { return client; }
    bool FullScreen() const { return fullScreen; }
    int Remakes() const { return remakes; }

    Kind WhatKind() const override { return behaviour.kind; }
    std::vector<Screen> Screens() const override { return screens; }
    QSize NormalSize() const override { return QSize(688, 453); }
    Place Now() const override;
    bool Exposed() const override { return mapped; }
    bool Active() const override { return active; }
    bool AskFrame() override;
    void Map(QPoint at) override;
    void Move(QPoint at) override;
    void Remake(QPoint at) override;
    void ShowFullScreen(const Screen& screen) override;
    void ShowNormal(std::optional<QPoint> at) override;
    void Activate() override;

private:
    void Later(std::function<void()> event) { pending.push_back(std::move(event)); }
    void Settles();
    const Screen* ScreenCalled(const QString& name) const;
    QString ScreenUnder(const QRect& area) const;
    void Made(QPoint at);

    Behaviour behaviour;
    std::vector<Screen> screens;
    std::deque<std::function<void()>> pending;
    bool mapped = false;
    bool active = false;
    bool fullScreen = false;
    bool frameTold = false;
    QRect client;
    QPoint beforeFullScreen;
    int remakes = 0;
};
