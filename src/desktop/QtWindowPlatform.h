#pragma once

#include "WindowPlatform.h"

#include <QObject>
#include <QSize>
#include <QTimer>

#include <memory>

class QScreen;
class QWidget;
class WindowManagerFrame;

// The desktop the program runs on, for one top-level widget, as Qt shows
// it and, on X11, as the window manager's own events tell it. The first
// show goes through Map, which shows the widget by QWidget's own
// setVisible: a widget that shows through a FullScreenController routes
// its first setVisible(true) there. Lives on the window thread.
class QtWindowPlatform : public QObject, public WindowPlatform {
    Q_OBJECT
public:
    // How long the first show waits for the window manager to tell the
    // frame it will draw; without an answer the window is placed as if it
    // had none.
    static constexpr std::chrono::milliseconds kFrameAnswerWait{500};
    // How long nothing must change about the window for the desktop to
    // have settled.
    static constexpr std::chrono::milliseconds kQuiet{250};

    // window outlives this.
    explicit QtWindowPlatform(QWidget& window, QObject* parent = nullptr);
    ~QtWindowPlatform() override;

    Kind WhatKind() const override;
    std::vector<Screen> Screens() const override;
    QSize NormalSize() const override;
    Place Now() const override;
    bool Exposed() const override;
    bool Active() const override;

    bool AskFrame() override;
    void Map(QPoint client) override;
    void Move(QPoint client) override;
    void Remake(QPoint client) override;
    void ShowFullScreen(const Screen& screen) override;
    void ShowNormal(std::optional<QPoint> client) override;
    void Activate() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The widget's native window, once made: watched for what the desktop
    // does to it.
    void Watch();
    // Something changed, or was asked: the desktop settles a moment later.
    void Changed();
    void SetGeometryAt(QPoint client);
    QPoint Logical(QPoint desktop) const;
    QPoint Desktop(QPoint logical) const;
    QScreen* ScreenNamed(const QString& name) const;

    QWidget& window;
    QTimer quiet;
    QTimer frameWait;
    std::unique_ptr<WindowManagerFrame> x11;
    bool watching = false;
    // The window's size and its limits as a window, while full screen
    // lifts them: a window of fixed size is one the window manager will not
    // make cover the screen.
    QSize normalSize;
    QSize minimum;
    QSize maximum;
    bool limitsLifted = false;
};
