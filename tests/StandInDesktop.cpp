#include "StandInDesktop.h"

#include <algorithm>

namespace {

// Caps how many events one Answer call may run. Without it, events that keep queueing further
// events would loop forever; with it, Answer stops and returns false.
constexpr int kMostEvents = 1000;

}  // namespace

// An unknown name falls through every branch and gets the default Behaviour. That default is an
// X11 window manager that tells no frame, honours moves, adds no offset and restores to the place
// asked.
StandInDesktop::Behaviour StandInDesktop::Named(const QString& desktop) {
    Behaviour b;
    // Frame shared by the openbox and the filling-the-laptop desktops: 4 pixels on the left, right
    // and bottom, and 24 on top.
    const QMargins frame(4, 24, 4, 4);
    if (desktop == QLatin1String("no window manager")) {
        b.kind = Kind::X11WithoutWindowManager;
    } else if (desktop == QLatin1String("openbox")) {
        b.frame = frame;
        // With BeforeMap, AskFrame later answers with the frame itself rather than with nullopt.
        b.frameAnswer = FrameAnswer::BeforeMap;
    } else if (desktop == QLatin1String("weston")) {
        // Its window manager tells no frame, honours no move, puts a new
        // window's frame where the window asks to be, and after full screen
        // puts the window back 32 pixels up and left of where it was.
        b.honoursMoves = false;
        // Made adds this to the point asked: a window made at (100,100) has its client at
        // (106,127).
        b.madeOffset = QPoint(6, 27);
        b.restore = Restore::Remembered;
        b.leaveDrift = QPoint(-32, -32);
    } else if (desktop == QLatin1String("weston, slow to place a new window")) {
        // Built on weston's behaviour, so any change to weston carries over here, with placedLate
        // added on top.
        b = Named(QStringLiteral("weston"));
        b.placedLate = QPoint(38, 59);
    } else if (desktop == QLatin1String("sway")) {
        // Centres every new window on the output that has the focus, and
        // re-centres it there on every move asked.
        b.honoursMoves = false;
        b.placesOn = QStringLiteral("laptop");
        b.restore = Restore::Remembered;
    } else if (desktop == QLatin1String("KWin")) {
        // Tells the frame only once the window is on screen, and after full
        // screen puts the window at the top left until it is moved.
        b.frame = QMargins(1, 38, 1, 1);
        // With AfterMap, AskFrame's answer carries nullopt. Made still marks the frame as told, so
        // Now reports it once the window is made.
        b.frameAnswer = FrameAnswer::AfterMap;
        // TopLeft puts the client at the frame's left and top margins, here (1,38), so the outer
        // frame starts at the desktop's origin.
        b.restore = Restore::TopLeft;
    } else if (desktop == QLatin1String("filling the laptop")) {
        b.frame = frame;
        b.frameAnswer = FrameAnswer::BeforeMap;
        b.fills = QStringLiteral("laptop");
    } else if (desktop == QLatin1String("Wayland")) {
        b.kind = Kind::NativeWayland;
        b.placesOn = QStringLiteral("laptop");
        b.restore = Restore::Remembered;
    }
    return b;
}

// Starts with a single screen, "laptop", 1280x800 at the origin. That is the name the placesOn and
// fills fields point at in Named.
StandInDesktop::StandInDesktop(Behaviour behaviour)
    : behaviour(std::move(behaviour)), screens{{QStringLiteral("laptop"), QRect(0, 0, 1280, 800)}} {}

// Runs events in the order they were queued. An event that queues more gets them run in the same
// call, after everything already waiting.
bool StandInDesktop::Answer() {
    for (int told = 0; !pending.empty(); ++told) {
        if (told == kMostEvents)
            return false;
        // The event is taken off the queue before it runs. Anything it queues then lines up behind
        // the rest, and the front is never the event that is running.
        const std::function<void()> event = std::move(pending.front());
        pending.pop_front();
        event();
    }
    return true;
}

// Returns null when no screen has the name. The pointer stays good only until the screen list
// changes.
const WindowPlatform::Screen* StandInDesktop::ScreenCalled(const QString& name) const {
    const auto it = std::find_if(screens.begin(), screens.end(), [&](const Screen& s) { return s.name == name; });
    return it == screens.end() ? nullptr : &*it;
}

// Judges by the area's centre and returns the first screen, in plug order, that contains it.
// Returns an empty name when the centre is off every screen. E.g. a 688x453 client at (1300,0) has
// its centre at (1643,226), which is off the laptop's 0..1279.
QString StandInDesktop::ScreenUnder(const QRect& area) const {
    for (const Screen& screen : screens)
        if (screen.geometry.contains(area.center()))
            return screen.name;
    return {};
}

// Reports the frame only once it has been told and only outside full screen. The screen is the one
// under place.Outer().
WindowPlatform::Place StandInDesktop::Now() const {
    Place place;
    place.client = client;
    place.fullScreen = fullScreen;
    if (frameTold && !fullScreen)
        place.frame = behaviour.frame;
    place.screen = ScreenUnder(place.Outer());
    return place;
}

// The Settled carries Now() as it is when Answer runs it. Two Settles queued before Answer
// therefore both report the final place.
void StandInDesktop::Settles() {
    Later([this] {
        if (events)
            events->Settled(Now());
    });
}

// Returns false with nothing queued when the desktop offers no frame. Otherwise the answer comes
// only through Answer.
bool StandInDesktop::AskFrame() {
    if (behaviour.frameAnswer == FrameAnswer::NotOffered)
        return false;
    const bool inTime = behaviour.frameAnswer == FrameAnswer::BeforeMap;
    Later([this, inTime] {
        if (events)
            events->FrameAnswered(inTime ? std::optional(behaviour.frame) : std::nullopt);
    });
    return true;
}

// Queue order when placedLate is set: Settled, the move back, Exposed, Activated (if any),
// Settled, and then the Settled that the move back queues. The first Settled runs before the move
// back, so it reports the late point.
void StandInDesktop::Made(QPoint at) {
    mapped = true;
    fullScreen = false;
    client = QRect(at + behaviour.madeOffset, NormalSize());
    if (const Screen* on = ScreenCalled(behaviour.placesOn)) {
        // Centring overrides madeOffset. For sway there is no frame, so the outer size is 688x453
        // and the client lands at ((1280-688)/2, (800-453)/2) = (296,173).
        const QSize outer = NormalSize().grownBy(behaviour.frame);
        client.moveTopLeft(on->geometry.topLeft() +
                           QPoint((on->geometry.width() - outer.width()) / 2 + behaviour.frame.left(),
                                  (on->geometry.height() - outer.height()) / 2 + behaviour.frame.top()));
    }
    // Both BeforeMap and AfterMap count as told once the window is made.
    frameTold = behaviour.frameAnswer != FrameAnswer::NotOffered;
    if (behaviour.placedLate) {
        const QPoint placed = client.topLeft();
        client.moveTopLeft(*behaviour.placedLate);
        Settles();
        Later([this, placed] {
            client.moveTopLeft(placed);
            Settles();
        });
    }
    Later([this] {
        if (events)
            events->Exposed();
    });
    // A window manager or a compositor gives a new window the focus; with
    // none, nobody does.
    if (behaviour.kind != Kind::X11WithoutWindowManager)
        Activate();
    Settles();
}

void StandInDesktop::Map(QPoint at) {
    Made(at);
}

void StandInDesktop::Remake(QPoint at) {
    // Made activates the window again at once, except on a display without a window manager. There
    // the remade window stays inactive.
    ++remakes;
    active = false;
    Made(at);
}

// Only a display without a window manager, or a window manager that honours moves, moves the
// window. A Settled is queued either way, so the caller learns where the window really is.
void StandInDesktop::Move(QPoint at) {
    if (behaviour.kind == Kind::X11WithoutWindowManager || behaviour.honoursMoves)
        client.moveTopLeft(at);
    Settles();
}

// Keeps the place from before the first call only, so going full screen twice still restores to
// where the window was before. Under an X11 window manager the screen asked for is ignored: fills
// wins, else the screen under the framed window. When no screen matches, the client is left as it
// was but is still marked full screen.
void StandInDesktop::ShowFullScreen(const Screen& screen) {
    if (!fullScreen)
        beforeFullScreen = client.topLeft();
    fullScreen = true;
    const Screen* filled = &screen;
    if (behaviour.kind == Kind::X11WithWindowManager)
        filled = ScreenCalled(behaviour.fills.isEmpty() ? ScreenUnder(client.marginsAdded(behaviour.frame))
                                                        : behaviour.fills);
    if (filled)
        client = filled->geometry;
    Settles();
}

// The size always returns to normal. The position follows restore only when leaving full screen,
// and an asked point then overrides it if moves are honoured. E.g. for weston, a window that was
// at (100,100) comes back at (68,68), whatever point is asked.
void StandInDesktop::ShowNormal(std::optional<QPoint> at) {
    const bool wasFullScreen = fullScreen;
    fullScreen = false;
    client.setSize(NormalSize());
    if (wasFullScreen) {
        switch (behaviour.restore) {
        case Restore::WhereAsked:
            client.moveTopLeft(at.value_or(beforeFullScreen));
            break;
        case Restore::Remembered:
            client.moveTopLeft(beforeFullScreen + behaviour.leaveDrift);
            break;
        case Restore::TopLeft:
            client.moveTopLeft(QPoint(behaviour.frame.left(), behaviour.frame.top()));
            break;
        }
    }
    if (at && (behaviour.kind == Kind::X11WithoutWindowManager || behaviour.honoursMoves))
        client.moveTopLeft(*at);
    Settles();
}

// active changes at once, while the Activated notice waits for Answer.
void StandInDesktop::Activate() {
    active = true;
    Later([this] {
        if (events)
            events->Activated();
    });
}

// Duplicate names are kept, and the lookups then find the first one.
void StandInDesktop::Plug(const QString& screen, const QRect& geometry) {
    screens.push_back({screen, geometry});
    Later([this] {
        if (events)
            events->ScreensChanged();
    });
}

// Removes every screen with that name. The window stays where it is, even if it is now off every
// screen.
void StandInDesktop::Unplug(const QString& screen) {
    screens.erase(std::remove_if(screens.begin(), screens.end(), [&](const Screen& s) { return s.name == screen; }),
                  screens.end());
    Later([this] {
        if (events)
            events->ScreensChanged();
    });
}

void StandInDesktop::MoveScreen(const QString& screen, QPoint to) {
    for (Screen& each : screens)
        if (each.name == screen)
            each.geometry.moveTopLeft(to);
    Later([this] {
        if (events)
            events->ScreensChanged();
    });
}

// Moves the window as a user would, whatever honoursMoves says, unlike Move.
void StandInDesktop::Drag(QPoint at) {
    client.moveTopLeft(at);
    Settles();
}

// Goes through ShowFullScreen, so under an X11 window manager the fills rule and the framed-window
// rule still apply.
void StandInDesktop::MakeFullScreenItself() {
    ShowFullScreen(*ScreenCalled(ScreenUnder(client)));
}
