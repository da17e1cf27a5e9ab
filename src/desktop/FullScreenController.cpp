#include "FullScreenController.h"

#include "base/ThreadCheck.h"

#include <QLoggingCategory>

#include <algorithm>

namespace {

using Kind = WindowPlatform::Kind;
using Screen = WindowPlatform::Screen;

// How often a window put elsewhere is asked to move before it is made anew.
constexpr int kMoves = 2;

// Off unless asked for (QT_LOGGING_RULES="photo-raffle.place.info=true"):
// where the desktop settled the window, and the state that followed.
Q_LOGGING_CATEGORY(placeLog, "photo-raffle.place", QtWarningMsg)

const char* NameOf(FullScreenController::State state) {
    switch (state) {
    case FullScreenController::State::Unplaced: return "unplaced";
    case FullScreenController::State::AwaitingFrame: return "awaiting the frame";
    case FullScreenController::State::AwaitingShow: return "awaiting the show";
    case FullScreenController::State::Normal: return "a window";
    case FullScreenController::State::Entering: return "entering full screen";
    case FullScreenController::State::FullScreen: return "full screen";
    case FullScreenController::State::Leaving: return "leaving full screen";
    }
    return "";
}

const Screen* Named(const std::vector<Screen>& screens, const QString& name) {
    const auto it = std::find_if(screens.begin(), screens.end(), [&](const Screen& s) { return s.name == name; });
    return it == screens.end() ? nullptr : &*it;
}

}  // namespace

FullScreenController::FullScreenController(WindowPlatform& platform, QObject* parent)
    : QObject(parent), platform(platform) {
    platform.Tell(this);
}

QPoint FullScreenController::CentredPosition(const QSize& desktop, const QSize& outer) {
    // Integer division truncates toward zero; a window larger than the
    // desktop is put at 0 rather than off its top or left edge.
    return QPoint(qMax(0, (desktop.width() - outer.width()) / 2), qMax(0, (desktop.height() - outer.height()) / 2));
}

bool FullScreenController::Native() const {
    return platform.WhatKind() == Kind::NativeWayland;
}

void FullScreenController::SetState(State next) {
    const bool wasAsked = FullScreenAsked();
    state = next;
    if (FullScreenAsked() != wasAsked)
        emit FullScreenAskedChanged(FullScreenAsked());
}

void FullScreenController::StartOn(const QString& screen) {
    CheckOnOwnThread(this, "FullScreenController");
    if (state == State::Unplaced)
        startScreen = screen;
}

void FullScreenController::Show() {
    CheckOnOwnThread(this, "FullScreenController");
    if (state != State::Unplaced)
        return;
    // Asked before the first show, so that the window can be placed by its
    // outer frame without a visible jump.
    if (platform.WhatKind() == Kind::X11WithWindowManager && platform.AskFrame()) {
        state = State::AwaitingFrame;
        return;
    }
    MapAt(CentredPlace());
}

void FullScreenController::ShowFullScreen() {
    CheckOnOwnThread(this, "FullScreenController");
    if (state == State::Unplaced || state == State::AwaitingFrame) {
        thenFullScreen = true;
        onceFocused = true;
        Show();
    } else if (state == State::Normal || state == State::Leaving) {
        Enter();
    }
}

void FullScreenController::FrameAnswered(std::optional<QMargins> answer) {
    if (state != State::AwaitingFrame)
        return;
    frameUnknown = !answer;
    frame = answer.value_or(QMargins());
    MapAt(CentredPlace());
}

// Centred on the screen chosen at start; otherwise over the whole virtual
// desktop, measured from the primary screen's origin.
QPoint FullScreenController::CentredPlace() const {
    const std::vector<Screen> screens = platform.Screens();
    if (screens.empty())
        return {};
    QRect area;
    if (const Screen* chosen = Named(screens, startScreen)) {
        area = chosen->geometry;
    } else {
        QRect desktop;
        for (const Screen& screen : screens)
            desktop |= screen.geometry;
        area = QRect(screens.front().geometry.topLeft(), desktop.size());
    }
    const QSize outer = platform.NormalSize().grownBy(frame);
    return area.topLeft() + CentredPosition(area.size(), outer) + QPoint(frame.left(), frame.top());
}

void FullScreenController::MapAt(QPoint client) {
    place = client;
    // Only a window manager may put the window elsewhere than asked, and
    // only there is its place checked, and waited for before full screen.
    const bool managed = platform.WhatKind() == Kind::X11WithWindowManager;
    settledSinceMade = settledSinceShown = !managed;
    if (managed) {
        madeAt = client;
        if (!startScreen.isEmpty())
            goal = Goal(client, startScreen);
    }
    state = thenFullScreen ? State::AwaitingShow : State::Normal;
    platform.Map(client);
}

void FullScreenController::Enter() {
    CheckOnOwnThread(this, "FullScreenController");
    EnterOn({});
}

void FullScreenController::EnterOn(const QString& chosen) {
    switch (state) {
    case State::Unplaced:
    case State::AwaitingFrame:
        ShowFullScreen();
        return;
    case State::AwaitingShow:
    case State::Entering:
    case State::FullScreen:
        return;
    case State::Normal:
    case State::Leaving:
        break;
    }
    // Just made: full screen once the desktop has placed it, so that it
    // comes back there.
    if (state == State::Normal && !settledSinceMade) {
        thenFullScreen = true;
        state = State::AwaitingShow;
        return;
    }
    // The window's place as it is now, unless the desktop is still taking
    // it back from full screen, or to where it was asked to go.
    const WindowPlatform::Place now = platform.Now();
    if (state == State::Normal && !goal && !Native())
        place = now.client.topLeft();
    goal.reset();
    const std::vector<Screen> screens = platform.Screens();
    const Screen* on = Named(screens, chosen);
    if (!on)
        on = Named(screens, now.screen);
    if (!on && screens.empty())
        return;
    targetAskedAgain = false;
    AskFullScreen(on ? *on : screens.front());
}

void FullScreenController::AskFullScreen(const Screen& screen) {
    // Where a window made lands is learnt only while nothing else is asked.
    madeAt.reset();
    target = screen;
    SetState(State::Entering);
    platform.ShowFullScreen(screen);
}

void FullScreenController::Leave() {
    CheckOnOwnThread(this, "FullScreenController");
    if (state == State::AwaitingShow) {
        thenFullScreen = false;
        onceFocused = false;
        state = State::Normal;
        return;
    }
    if (!FullScreenAsked())
        return;
    SetState(State::Leaving);
    if (Native()) {
        platform.ShowNormal(std::nullopt);
        return;
    }
    // Where it was: window managers do not all remember it.
    goal = Goal(place);
    platform.ShowNormal(place);
}

void FullScreenController::Toggle() {
    if (FullScreenAsked())
        Leave();
    else
        Enter();
}

void FullScreenController::Exposed() {
    // An X display with no window manager gives no window the focus, and
    // the window's shortcuts (F11) would wait for a click on it: the focus
    // is asked for once, when the window is first on screen.
    if (!focusAsked && !Native()) {
        focusAsked = true;
        if (!platform.Active())
            platform.Activate();
    }
    EnterOnceShown();
}

void FullScreenController::Activated() {
    EnterOnceShown();
}

// Shown as a window first: a tiling desktop decides when the window first
// appears whether it floats, and gives that back when full screen ends.
// Through X the window is on screen before the desktop has decided; it has
// when it gives the window the focus.
void FullScreenController::EnterOnceShown() {
    if (state != State::AwaitingShow || !settledSinceShown || !platform.Exposed())
        return;
    if (onceFocused && !Native() && !platform.Active())
        return;
    thenFullScreen = false;
    onceFocused = false;
    state = State::Normal;
    // A Wayland compositor puts the window where it likes, but fills the
    // screen it is asked to: the one chosen at start.
    EnterOn(Native() ? startScreen : QString());
}

void FullScreenController::Settled(const WindowPlatform::Place& settled) {
    SettleIn(settled);
    qCInfo(placeLog, "settled at %d,%d %dx%d on %s: %s%s", settled.client.x(), settled.client.y(),
           settled.client.width(), settled.client.height(), qPrintable(settled.screen), NameOf(state),
           goal ? ", on its way" : "");
}

void FullScreenController::SettleIn(const WindowPlatform::Place& settled) {
    if (!settled.frame.isNull())
        frame = settled.frame;
    settledSinceMade = true;
    switch (state) {
    case State::Normal:
        // Made full screen by the desktop itself: Esc leaves as after F11.
        if (settled.fullScreen) {
            const std::vector<Screen> screens = platform.Screens();
            if (const Screen* on = Named(screens, settled.screen))
                target = *on;
            SetState(State::FullScreen);
            return;
        }
        [[fallthrough]];
    case State::AwaitingShow:
        SettleAsWindow(settled);
        if (!goal)
            settledSinceShown = true;
        EnterOnceShown();
        return;
    case State::Leaving:
        if (settled.fullScreen)
            return;  // not yet
        SettleAsWindow(settled);
        if (!goal)
            SetState(State::Normal);
        return;
    case State::Entering:
        SettleAsFullScreen(settled);
        return;
    case State::FullScreen:
        // Full screen ended by the desktop itself: back to the window.
        if (!settled.fullScreen)
            Leave();
        return;
    case State::Unplaced:
    case State::AwaitingFrame:
        return;
    }
}

bool FullScreenController::Reached(const Goal& wanted, const WindowPlatform::Place& settled) const {
    return wanted.screen.isEmpty() ? settled.client.topLeft() == wanted.client : settled.screen == wanted.screen;
}

void FullScreenController::SettleAsWindow(const WindowPlatform::Place& settled) {
    // A Wayland compositor tells no place: there is nothing to check.
    if (Native()) {
        goal.reset();
        return;
    }
    const QPoint at = settled.client.topLeft();
    // Learnt again at every settling until something else is asked: a
    // desktop slow to place a new window first shows it elsewhere.
    if (madeAt)
        madeOffset = at - *madeAt;
    // Placed as if it had no frame, since the window manager did not say in
    // time: now that the frame shows, the whole window is centred.
    if (frameUnknown && !settled.frame.isNull()) {
        frameUnknown = false;
        if (!goal)
            goal = Goal(CentredPlace());
    }
    if (!goal) {
        place = at;
        return;
    }
    if (Reached(*goal, settled)) {
        place = at;
        goal.reset();
        return;
    }
    // Elsewhere: asked again, then made anew there, where a desktop that
    // honours no move still puts a new window. The place it had at the last
    // move tells whether the desktop moves the window at all.
    if (goal->movedFrom == at)
        movesIgnored = true;
    if (!movesIgnored && goal->moves < kMoves) {
        ++goal->moves;
        goal->movedFrom = at;
        madeAt.reset();
        platform.Move(goal->client);
        return;
    }
    if (!goal->remade && madeOffset) {
        goal->remade = true;
        madeAt = goal->client - *madeOffset;
        settledSinceMade = false;
        platform.Remake(*madeAt);
        return;
    }
    if (!goal->screen.isEmpty())
        emit Refused(QStringLiteral("the desktop keeps the window on %1, not on %2").arg(settled.screen, goal->screen));
    place = at;
    goal.reset();
}

void FullScreenController::SettleAsFullScreen(const WindowPlatform::Place& settled) {
    if (!settled.fullScreen)
        return;  // not yet
    if (Native()) {
        SetState(State::FullScreen);
        return;
    }
    const std::vector<Screen> screens = platform.Screens();
    const auto filled = std::find_if(screens.begin(), screens.end(),
                                     [&](const Screen& screen) { return screen.geometry == settled.client; });
    if (filled == screens.end())
        return;  // on its way
    if (filled->name == target.name) {
        SetState(State::FullScreen);
        return;
    }
    // Another screen filled: asked once more, then left as the desktop has it.
    if (!targetAskedAgain) {
        targetAskedAgain = true;
        platform.ShowFullScreen(target);
        return;
    }
    SetState(State::FullScreen);
    emit Refused(QStringLiteral("the desktop fills %1 with the window, not %2").arg(filled->name, target.name));
}

// A projector unplugged in full screen: back to the window, centred on the
// primary screen. A screen that moved is filled again where it is now.
void FullScreenController::ScreensChanged() {
    if (!FullScreenAsked())
        return;
    const std::vector<Screen> screens = platform.Screens();
    const Screen* now = Named(screens, target.name);
    if (!now && !screens.empty()) {
        const QRect primary = screens.front().geometry;
        const QSize outer = platform.NormalSize().grownBy(frame);
        place = primary.topLeft() + CentredPosition(primary.size(), outer) + QPoint(frame.left(), frame.top());
        Leave();
    } else if (now && now->geometry != target.geometry) {
        targetAskedAgain = false;
        AskFullScreen(*now);
    }
}
