// The full-screen controller's states, a row for each transition and for
// each way a real desktop was seen to go wrong, on a stand-in desktop that
// acts as that one did: where the window ends up, in what state, and what
// the controller had to do and say to get it there.

#include "StandInDesktop.h"
#include "desktop/FullScreenController.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using State = FullScreenController::State;

// Runs one data-driven slot: each row of transitions_data names a desktop and a list of steps, and
// transitions replays them on a fresh controller, then checks the state, the client rectangle, the
// remake count and the refusal text.
class FullScreenStatesTest : public QObject {
    Q_OBJECT

private slots:
    void transitions_data();
    void transitions();
};

namespace {

// Gives each State its enumerator's name, so the table can hold the expected state as a plain
// string and a failing QCOMPARE prints a readable name; a value outside these cases gives an empty
// string, which no row expects.
QString NameOf(State state) {
    switch (state) {
    case State::Unplaced: return QStringLiteral("Unplaced");
    case State::AwaitingFrame: return QStringLiteral("AwaitingFrame");
    case State::AwaitingShow: return QStringLiteral("AwaitingShow");
    case State::Normal: return QStringLiteral("Normal");
    case State::Entering: return QStringLiteral("Entering");
    case State::FullScreen: return QStringLiteral("FullScreen");
    case State::Leaving: return QStringLiteral("Leaving");
    }
    return {};
}

// The laptop sits at the origin and the projector to its right from x 1280, so a rectangle with x
// of 1280 or more lies on the projector.
const QRect kLaptop(0, 0, 1280, 800);
const QRect kProjector(1280, 0, 1920, 1080);
// The client area alone, without any frame the desktop adds.
const QSize kWindow(688, 453);

// The window 688 x 453 with its client's top left at x, y.
QRect WindowAt(int x, int y) {
    // Only the client's corner moves; the size is always kWindow, which is why the expected
    // rectangles below differ only in x and y.
    return QRect(QPoint(x, y), kWindow);
}

// What the operator, the hardware and the desktop do, one step a string:
// "show", "show full screen", "start on S", "F11", "Esc", "wait" (the
// desktop answers all it has to), "plug in the projector", "unplug S",
// "move S to X,Y", "drag to X,Y", "desktop full screen".
bool Do(const QString& step, FullScreenController& controller, StandInDesktop& desktop) {
    // Captures the trailing "X,Y" of the move and drag steps. It is static, so it is compiled once
    // for all rows. A step without it gives QPoint(), which only those two steps read.
    static const QRegularExpression point(QStringLiteral("(\\d+),(\\d+)$"));
    const auto match = point.match(step);
    const QPoint at = match.hasMatch() ? QPoint(match.captured(1).toInt(), match.captured(2).toInt()) : QPoint();
    // Exact steps are checked before prefixed ones. "start on " and "unplug " are cut off by their
    // lengths, 9 and 7, leaving the screen's name. For "move projector to 0,800", section takes
    // the second space-separated word, "projector", and the regex gives 0,800.
    if (step == QLatin1String("show"))
        controller.Show();
    else if (step == QLatin1String("show full screen"))
        controller.ShowFullScreen();
    else if (step.startsWith(QLatin1String("start on ")))
        controller.StartOn(step.mid(9));
    else if (step == QLatin1String("F11"))
        controller.Toggle();
    else if (step == QLatin1String("Esc"))
        controller.Leave();
    else if (step == QLatin1String("wait"))
        return desktop.Answer();
    else if (step == QLatin1String("plug in the projector"))
        desktop.Plug(QStringLiteral("projector"), kProjector);
    else if (step.startsWith(QLatin1String("unplug ")))
        desktop.Unplug(step.mid(7));
    else if (step.startsWith(QLatin1String("move ")))
        desktop.MoveScreen(step.section(u' ', 1, 1), at);
    else if (step.startsWith(QLatin1String("drag to ")))
        desktop.Drag(at);
    else if (step == QLatin1String("desktop full screen"))
        desktop.MakeFullScreenItself();
    else
        return false;
    // Every recognised step succeeds except "wait", which passes on whatever desktop.Answer()
    // returns; an unknown step returns false, so the caller's QVERIFY2 fails with the step's own
    // text.
    return true;
}

}  // namespace

// One row for each transition or desktop quirk: the desktop's name for StandInDesktop::Named, the
// steps, and the final state, client rectangle, remake count and refusal text.
void FullScreenStatesTest::transitions_data() {
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QRect>("window");  // where the desktop has the window's client
    // Compared with StandInDesktop::Remakes() after the last step.
    QTest::addColumn<int>("remakes");
    // The text of the last Refused signal; empty when the controller said nothing.
    QTest::addColumn<QString>("refused");

    // Centred on the laptop: with no frame, by openbox's frame (4, 24, 4, 4)
    // and by KWin's (1, 38, 1, 1); weston puts the frame's corner where the
    // window asks to be.
    const QRect bare = WindowAt(296, 173);
    // Worked for openbox: 453 + 24 + 4 = 481 high, (800 - 481) / 2 = 159 for the frame's top, plus
    // 24 gives 183; 688 + 8 = 696 wide, (1280 - 696) / 2 = 292, plus 4 gives 296. Bare: (800 -
    // 453) / 2 = 173.
    const QRect framed = WindowAt(296, 183);
    // KWin: 453 + 39 = 492, (800 - 492) / 2 = 154, plus 38 gives 192; (1280 - 690) / 2 + 1 = 296.
    const QRect kwin = WindowAt(296, 192);
    const QRect weston = WindowAt(302, 200);
    // One full round trip, each request answered before the next; rows chain it to check that
    // repeated trips keep the place.
    const QStringList cycle{"F11", "wait", "Esc", "wait"};
    // The projector is plugged in and answered before StartOn names it, so the screen exists when
    // it is asked for.
    const QStringList onProjector{"plug in the projector", "wait", "start on projector"};

    QTest::newRow("Unplaced to Normal: with no window manager, centred at once")
        << "no window manager" << QStringList{"show"} << "Normal" << bare << 0 << "";
    QTest::newRow("Unplaced to AwaitingFrame: the window manager is asked for its frame first")
        << "openbox" << QStringList{"show"} << "AwaitingFrame" << QRect() << 0 << "";
    QTest::newRow("AwaitingFrame to Normal: the whole window centred by its frame")
        << "openbox" << QStringList{"show", "wait"} << "Normal" << framed << 0 << "";
    QTest::newRow("AwaitingFrame to Normal: no answer in time, centred by the frame once it shows (KWin)")
        << "KWin" << QStringList{"show", "wait"} << "Normal" << kwin << 0 << "";
    // After the single wait the row ends in FullScreen on the laptop, so AwaitingShow is only
    // passed through.
    QTest::newRow("AwaitingFrame to AwaitingShow: F11 before the frame is known, full screen once shown")
        << "openbox" << QStringList{"show", "F11", "wait"} << "FullScreen" << kLaptop << 0 << "";
    // With no wait after F11 the state is still Entering, yet the client rectangle expected is
    // already the laptop's.
    QTest::newRow("Normal to Entering") << "openbox" << QStringList{"show", "wait", "F11"} << "Entering" << kLaptop
                                        << 0 << "";
    QTest::newRow("Entering to FullScreen: the screen under the window filled")
        << "openbox" << QStringList{"show", "wait", "F11", "wait"} << "FullScreen" << kLaptop << 0 << "";
    // On Esc, before any wait, the client is expected back at the framed place while the state is
    // Leaving.
    QTest::newRow("FullScreen to Leaving") << "openbox" << QStringList{"show", "wait", "F11", "wait", "Esc"}
                                           << "Leaving" << framed << 0 << "";
    QTest::newRow("Leaving to Normal: back where it was")
        << "openbox" << QStringList{"show", "wait"} + cycle << "Normal" << framed << 0 << "";
    // Esc after F11 with no wait between them ends in Normal at the framed place, not in full
    // screen.
    QTest::newRow("Entering to Leaving: Esc before the desktop answered")
        << "openbox" << QStringList{"show", "wait", "F11", "Esc", "wait"} << "Normal" << framed << 0 << "";
    QTest::newRow("Leaving to Entering: F11 before the desktop answered")
        << "openbox" << QStringList{"show", "wait", "F11", "wait", "Esc", "F11", "wait"} << "FullScreen" << kLaptop
        << 0 << "";
    // The dragged place, 40,60, answered by a wait, is where the window is expected after a full
    // cycle, not the centred place.
    QTest::newRow("Normal: back to where the operator dragged the window")
        << "openbox" << QStringList{"show", "wait", "drag to 40,60", "wait"} + cycle << "Normal" << WindowAt(40, 60)
        << 0 << "";
    QTest::newRow("Normal to FullScreen: made full screen by the desktop itself")
        << "Wayland" << QStringList{"show", "wait", "desktop full screen", "wait"} << "FullScreen" << kLaptop << 0
        << "";
    QTest::newRow("FullScreen to Normal: Esc after the desktop made it full screen")
        << "Wayland" << QStringList{"show", "wait", "desktop full screen", "wait", "Esc", "wait"} << "Normal" << bare
        << 0 << "";

    // With no wait, the window is at the bare centred place and not yet full screen.
    QTest::newRow("Unplaced to AwaitingShow: full screen once on screen")
        << "no window manager" << QStringList{"show full screen"} << "AwaitingShow" << bare << 0 << "";
    QTest::newRow("AwaitingShow to FullScreen: with no window manager the focus is asked for first")
        << "no window manager" << QStringList{"show full screen", "wait"} << "FullScreen" << kLaptop << 0 << "";
    QTest::newRow("AwaitingShow to Normal: Esc before the window is on screen")
        << "no window manager" << QStringList{"show full screen", "Esc", "wait"} << "Normal" << bare << 0 << "";

    // weston through XWayland.
    QTest::newRow("weston: three F11/Esc cycles leave the place unchanged")
        << "weston" << QStringList{"show", "wait"} + cycle + cycle + cycle << "Normal" << weston << 3 << "";
    QTest::newRow("weston, slow to place a new window: three F11/Esc cycles still leave the place unchanged")
        << "weston, slow to place a new window" << QStringList{"show", "wait"} + cycle + cycle + cycle << "Normal"
        << weston << 3 << "";
    QTest::newRow("weston: F11 before the new window was placed: full screen once it is, and back there")
        << "weston" << QStringList{"show", "F11", "wait", "Esc", "wait"} << "Normal" << weston << 1 << "";
    // The projector's own rectangle is filled here with no remake, unlike the sway row.
    QTest::newRow("weston: --screen on the projector, made there and full screen there")
        << "weston" << onProjector + QStringList{"show full screen", "wait"} << "FullScreen" << kProjector << 0 << "";
    // sway through XWayland centres every new window on the output with the
    // focus and honours no move: natively it fills the output it is told.
    QTest::newRow("sway: --screen on the projector, kept on the laptop, and said")
        << "sway" << onProjector + QStringList{"show full screen", "wait"} << "FullScreen" << kLaptop << 1
        << "the desktop keeps the window on laptop, not on projector";
    // On Wayland the projector is filled with no remake and no refusal.
    QTest::newRow("Wayland: --screen on the projector, which the compositor is told to fill")
        << "Wayland" << onProjector + QStringList{"show full screen", "wait"} << "FullScreen" << kProjector << 0 << "";
    QTest::newRow("Wayland: F11 and Esc, the compositor placing the window")
        << "Wayland" << QStringList{"show", "wait"} + cycle << "Normal" << bare << 0 << "";
    // KWin through XWayland: once at the top left after --full-screen and
    // Esc, it stayed there.
    QTest::newRow("KWin: --full-screen then Esc: centred, not at the top left")
        << "KWin" << QStringList{"show full screen", "wait", "Esc", "wait"} << "Normal" << kwin << 0 << "";
    QTest::newRow("KWin: F11 and Esc after that: still centred")
        << "KWin" << QStringList{"show full screen", "wait", "Esc", "wait"} + cycle << "Normal" << kwin << 0 << "";
    // The laptop ends up filled instead of the projector, and the refusal names both screens.
    QTest::newRow("Another screen filled than asked: asked again, then said")
        << "filling the laptop" << onProjector + QStringList{"show", "wait", "F11", "wait"} << "FullScreen" << kLaptop
        << 0 << "the desktop fills laptop with the window, not projector";

    // Unplugging the screen being filled leaves a Normal window at the laptop's framed centre.
    QTest::newRow("Projector unplugged in full screen: a window again, centred on the laptop")
        << "openbox" << onProjector + QStringList{"show", "wait", "F11", "wait", "unplug projector", "wait"}
        << "Normal" << framed << 0 << "";
    // Moving the projector to 0,800 puts it below the laptop; the window is expected to fill its
    // new rectangle.
    QTest::newRow("Projector moved in full screen: filled again where it now is")
        << "no window manager" << onProjector + QStringList{"show full screen", "wait", "move projector to 0,800", "wait"}
        << "FullScreen" << QRect(0, 800, 1920, 1080) << 0 << "";
}

// Both spies are made before the first step, so every signal emitted while the steps run is
// recorded.
void FullScreenStatesTest::transitions() {
    QFETCH(QString, desktop);
    QFETCH(QStringList, steps);
    QFETCH(QString, state);
    QFETCH(QRect, window);
    QFETCH(int, remakes);
    QFETCH(QString, refused);
    // Named turns the row's desktop string into the behaviour that desktop is given.
    StandInDesktop standIn(StandInDesktop::Named(desktop));
    // The controller drives only the StandInDesktop passed to it, so each row starts with no
    // window and no screens other than that desktop's own.
    FullScreenController controller(standIn);
    QSignalSpy asked(&controller, &FullScreenController::FullScreenAskedChanged);
    QSignalSpy said(&controller, &FullScreenController::Refused);
    // Each step must be recognised and, for "wait", answered; the failure message is the step's
    // text.
    for (const QString& step : steps)
        QVERIFY2(Do(step, controller, standIn), qPrintable(step));

    // The remaining checks are made only after all steps have run, on the final state alone.
    QCOMPARE(NameOf(controller.Now()), state);
    QCOMPARE(standIn.Client(), window);
    QCOMPARE(standIn.Remakes(), remakes);
    // takeLast removes the last Refused signal, so the next check passes only when there was at
    // most one refusal.
    QCOMPARE(said.isEmpty() ? QString() : said.takeLast().at(0).toString(), refused);
    // Rows expect a single refusal or none, so any earlier Refused left in the spy fails here.
    QCOMPARE(said.size(), 0);
    // Esc and the hidden pointer go with full screen asked.
    QCOMPARE(asked.isEmpty() ? false : asked.last().at(0).toBool(), controller.FullScreenAsked());
}

// No widget is shown, so no QApplication is needed.
QTEST_GUILESS_MAIN(FullScreenStatesTest)
#include "tst_fullscreenstates.moc"
