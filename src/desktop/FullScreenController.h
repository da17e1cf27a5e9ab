#pragma once

#include "WindowPlatform.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <optional>

// The place of one top-level window on the desktop: where it first shows,
// full screen and back, and which screen it fills when screens come and go.
// It asks the desktop through a WindowPlatform and reacts to its answers,
// never waiting for one; it checks where the desktop put the window rather
// than assuming it went where it was asked.
//
//   Unplaced ──Show──▶ AwaitingFrame ──frame told, or no answer in time──┐
//      └──Show, no window manager's frame to ask for───────────────────┐ │
//                                                                      ▼ ▼
//        AwaitingShow ──on screen, focused, settled──▶ Entering ◀──F11── Normal
//   (ShowFullScreen, or F11 before the                  │  ▲               ▲
//    desktop has placed a new window)    settled on its │  │ F11           │ settled at
//                                                screen ▼  │               │ its place
//                                                  FullScreen ──Esc──▶ Leaving
//
// A window the desktop put elsewhere than asked is asked to move, then made
// anew at its place; a screen the desktop would not fill is asked for again
// once. What the desktop still refuses after that is told, by Refused. A
// screen unplugged under a full-screen window sends it back to a window,
// centred on the primary screen; one that moved is filled again.
//
// Lives on the window thread, like the window (checked).
class FullScreenController : public QObject, private WindowPlatform::Events {
    Q_OBJECT
public:
    enum class State { Unplaced, AwaitingFrame, AwaitingShow, Normal, Entering, FullScreen, Leaving };

    // platform outlives the controller.
    explicit FullScreenController(WindowPlatform& platform, QObject* parent = nullptr);

    // Before the first show: the window goes on that screen, centred
    // there, instead of centred on the whole desktop.
    void StartOn(const QString& screen);
    // The first show: as a window, its outer frame centred.
    void Show();
    // Shows the window if need be, and full screen as soon as it is on screen.
    void ShowFullScreen();
    // Full screen on the screen under the window's middle; back to the
    // window's place.
    void Enter();
    void Leave();
    void Toggle();

    State Now() const { return state; }
    // Full screen asked for, or the window full screen.
    bool FullScreenAsked() const { return state == State::Entering || state == State::FullScreen; }
    // Where the window goes back to, its client's top left.
    QPoint WindowPlace() const { return place; }

    // Where a window's outer frame goes, centred on a desktop of the given size.
    static QPoint CentredPosition(const QSize& desktop, const QSize& outer);

signals:
    void FullScreenAskedChanged(bool asked);
    // What the desktop would not do, for the operator's terminal.
    void Refused(const QString& what);

private:
    // A place asked for and not yet seen: the client's top left, or only
    // the screen it is to be on.
    struct Goal {
        explicit Goal(QPoint client, QString screen = {}) : client(client), screen(std::move(screen)) {}
        QPoint client;
        QString screen;
        int moves = 0;
        std::optional<QPoint> movedFrom;
        bool remade = false;
    };

    void FrameAnswered(std::optional<QMargins> frame) override;
    void Exposed() override;
    void Activated() override;
    void Settled(const WindowPlatform::Place& place) override;
    void ScreensChanged() override;

    bool Native() const;
    QPoint CentredPlace() const;
    void MapAt(QPoint client);
    void SettleIn(const WindowPlatform::Place& settled);
    void EnterOnceShown();
    // Full screen on the screen chosen, or else on the one under the window.
    void EnterOn(const QString& chosen);
    void AskFullScreen(const WindowPlatform::Screen& screen);
    void SettleAsWindow(const WindowPlatform::Place& settled);
    void SettleAsFullScreen(const WindowPlatform::Place& settled);
    bool Reached(const Goal& goal, const WindowPlatform::Place& settled) const;
    void SetState(State next);

    WindowPlatform& platform;
    State state = State::Unplaced;
    QString startScreen;
    QPoint place;
    QMargins frame;  // the window manager's, as last told
    // Placed before the window manager told its frame: centred by the
    // frame once it shows.
    bool frameUnknown = false;
    bool thenFullScreen = false;
    // Started full screen: through X, only once the desktop has given the
    // new window the focus.
    bool onceFocused = false;
    bool settledSinceShown = false;
    bool focusAsked = false;
    std::optional<Goal> goal;
    // Where the window was last made, and where the desktop puts a window
    // made at a point, from there.
    std::optional<QPoint> madeAt;
    std::optional<QPoint> madeOffset;
    bool settledSinceMade = true;
    // The desktop honours no move of the window.
    bool movesIgnored = false;
    WindowPlatform::Screen target;  // filled, or to be
    bool targetAskedAgain = false;
};
