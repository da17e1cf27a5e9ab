#include "QtWindowPlatform.h"

#include "WindowManagerFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

QtWindowPlatform::QtWindowPlatform(QWidget& window, QObject* parent) : QObject(parent), window(window) {
    quiet.setSingleShot(true);
    quiet.setInterval(kQuiet);
    connect(&quiet, &QTimer::timeout, this, [this] {
        if (events)
            events->Settled(Now());
    });
    frameWait.setSingleShot(true);
    frameWait.setInterval(kFrameAnswerWait);
    connect(&frameWait, &QTimer::timeout, this, [this] {
        if (events)
            events->FrameAnswered(std::nullopt);
    });
    // Told once the screens are as they now are.
    const auto screensChanged = [this] {
        QMetaObject::invokeMethod(
            this, [this] { if (events) events->ScreensChanged(); }, Qt::QueuedConnection);
    };
    const auto watchScreen = [this, screensChanged](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, screensChanged);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [watchScreen, screensChanged](QScreen* screen) {
        watchScreen(screen);
        screensChanged();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, screensChanged);
}

QtWindowPlatform::~QtWindowPlatform() = default;

WindowPlatform::Kind QtWindowPlatform::WhatKind() const {
    // Natively on Wayland the compositor places every window, and sizes it
    // for full screen and back; a program can neither place its window nor
    // know where it is.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return Kind::NativeWayland;
    return WindowManagerFrame::ManagesFullScreen() ? Kind::X11WithWindowManager : Kind::X11WithoutWindowManager;
}

// In device pixels throughout: the frame is not scaled with the window,
// and a logical position can miss a device pixel at a scale of 1.5. Qt
// keeps each screen's origin in device pixels when it scales.
std::vector<WindowPlatform::Screen> QtWindowPlatform::Screens() const {
    std::vector<Screen> screens;
    QList<QScreen*> all = QGuiApplication::screens();
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        all.removeAll(primary);
        all.prepend(primary);
    }
    for (const QScreen* screen : all) {
        const QRect logical = screen->geometry();
        screens.push_back({screen->name(), QRect(logical.topLeft(), logical.size() * screen->devicePixelRatio())});
    }
    return screens;
}

QSize QtWindowPlatform::NormalSize() const {
    return (limitsLifted ? normalSize : window.size()) * window.devicePixelRatioF();
}

QPoint QtWindowPlatform::Desktop(QPoint logical) const {
    const QScreen* screen = QGuiApplication::screenAt(logical);
    if (!screen)
        screen = window.screen();
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    return origin + (logical - origin) * (screen ? screen->devicePixelRatio() : 1.0);
}

QPoint QtWindowPlatform::Logical(QPoint desktop) const {
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        const QRect device(logical.topLeft(), logical.size() * screen->devicePixelRatio());
        if (device.contains(desktop))
            return logical.topLeft() + (QPointF(desktop - logical.topLeft()) / screen->devicePixelRatio()).toPoint();
    }
    return (QPointF(desktop) / window.devicePixelRatioF()).toPoint();
}

QScreen* QtWindowPlatform::ScreenNamed(const QString& name) const {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

WindowPlatform::Place QtWindowPlatform::Now() const {
    Place place;
    const QWindow* handle = window.windowHandle();
    place.fullScreen = handle && handle->windowStates().testFlag(Qt::WindowFullScreen);
    if (x11) {
        place.client = x11->ClientArea();
        place.frame = x11->Extents().value_or(QMargins());
    } else {
        place.client = QRect(Desktop(window.geometry().topLeft()), window.size() * window.devicePixelRatioF());
    }
    if (WhatKind() == Kind::NativeWayland) {
        // The compositor's own: the output the window is on.
        place.screen = handle && handle->screen() ? handle->screen()->name() : QString();
        return place;
    }
    const QPoint middle = place.Outer().center();
    for (const Screen& screen : Screens())
        if (screen.geometry.contains(middle))
            place.screen = screen.name;
    return place;
}

bool QtWindowPlatform::Exposed() const {
    return window.windowHandle() && window.windowHandle()->isExposed();
}

bool QtWindowPlatform::Active() const {
    return window.windowHandle() && window.windowHandle()->isActive();
}

bool QtWindowPlatform::AskFrame() {
    // Asked of the window made but not yet shown. A window made before its
    // place is known is one that weston's window manager places itself.
    if (!WindowManagerFrame::OffersExtents())
        return false;
    window.winId();
    x11 = std::make_unique<WindowManagerFrame>(*window.windowHandle());
    connect(x11.get(), &WindowManagerFrame::ExtentsTold, this, [this](QMargins extents) {
        if (!frameWait.isActive())
            return;
        frameWait.stop();
        QMetaObject::invokeMethod(
            this, [this, extents] { if (events) events->FrameAnswered(extents); }, Qt::QueuedConnection);
    });
    if (!x11->AskExtents()) {
        x11.reset();
        return false;
    }
    frameWait.start();
    return true;
}

void QtWindowPlatform::SetGeometryAt(QPoint client) {
    // Qt's own geometry first, so that it asks for this place rather than
    // leaving it to the window manager; then the exact device pixel. A
    // window not yet made is made there, which is the one place a desktop
    // that honours no move (weston's) takes from the program.
    const QRect logical(Logical(client), window.size());
    window.setGeometry(logical);
    if (!x11)
        return;
    // A hidden widget hands its geometry to its window only as it shows,
    // which would undo the exact pixel: it is handed over now.
    window.windowHandle()->setGeometry(logical);
    x11->MoveClientTo(client);
}

void QtWindowPlatform::Map(QPoint client) {
    SetGeometryAt(client);
    window.QWidget::setVisible(true);
    Watch();
    Changed();
}

void QtWindowPlatform::Watch() {
    if (!watching && window.windowHandle()) {
        watching = true;
        QWindow* handle = window.windowHandle();
        handle->installEventFilter(this);
        for (const auto changed : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged,
                                   &QWindow::heightChanged})
            connect(handle, changed, this, &QtWindowPlatform::Changed);
        connect(handle, &QWindow::windowStateChanged, this, &QtWindowPlatform::Changed);
    }
    if (!x11 && QGuiApplication::platformName() == QLatin1String("xcb") && window.windowHandle())
        x11 = std::make_unique<WindowManagerFrame>(*window.windowHandle());
    if (x11)
        connect(x11.get(), &WindowManagerFrame::Changed, this, &QtWindowPlatform::Changed, Qt::UniqueConnection);
}

void QtWindowPlatform::Changed() {
    quiet.start();
}

void QtWindowPlatform::Move(QPoint client) {
    SetGeometryAt(client);
    Changed();
}

void QtWindowPlatform::Remake(QPoint client) {
    window.hide();
    x11.reset();
    window.windowHandle()->destroy();
    SetGeometryAt(client);
    window.QWidget::setVisible(true);
    Watch();
    Activate();
    Changed();
}

void QtWindowPlatform::ShowFullScreen(const Screen& screen) {
    if (!limitsLifted) {
        normalSize = window.size();
        minimum = window.minimumSize();
        maximum = window.maximumSize();
        limitsLifted = true;
    }
    window.setMinimumSize(0, 0);
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The screen to fill, which a Wayland compositor is told with the
    // request. A window manager fills the screen the window is on. Resized
    // first, the window would be moved in its frame, and fluxbox keeps it
    // there in full screen: a title bar's height low. A Wayland compositor
    // gives back after full screen the size the window had before.
    if (QScreen* chosen = ScreenNamed(screen.name)) {
        window.windowHandle()->setScreen(chosen);
        if (WhatKind() == Kind::X11WithoutWindowManager)
            window.setGeometry(chosen->geometry());
    }
    window.showFullScreen();
    Changed();
}

void QtWindowPlatform::ShowNormal(std::optional<QPoint> client) {
    window.showNormal();
    if (limitsLifted) {
        window.setMinimumSize(minimum);
        window.setMaximumSize(maximum);
        window.resize(normalSize);
        limitsLifted = false;
    }
    if (client) {
        for (const Screen& screen : Screens())
            if (QScreen* on = ScreenNamed(screen.name); on && screen.geometry.contains(*client))
                window.windowHandle()->setScreen(on);
        SetGeometryAt(*client);
    }
    Changed();
}

void QtWindowPlatform::Activate() {
    if (window.windowHandle())
        window.windowHandle()->requestActivate();
}

bool QtWindowPlatform::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window.windowHandle())
        return false;
    switch (event->type()) {
    case QEvent::Expose:
        // A compositor may place a new window only once it has drawn itself.
        Changed();
        if (window.windowHandle()->isExposed())
            QMetaObject::invokeMethod(
                this, [this] { if (events) events->Exposed(); }, Qt::QueuedConnection);
        break;
    case QEvent::FocusIn:
        QMetaObject::invokeMethod(
            this, [this] { if (events) events->Activated(); }, Qt::QueuedConnection);
        break;
    case QEvent::WindowStateChange:
        // The desktop's answer to a change of full screen: a frame drawn in
        // the state it confirms. A Wayland compositor applies the state
        // with the window's next frame, and the window may have none to
        // draw, its size already the one the compositor gives.
        if (event->spontaneous())
            window.update();
        break;
    default:
        break;
    }
    return false;
}
