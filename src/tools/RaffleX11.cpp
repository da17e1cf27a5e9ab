// Small X11 helpers for the demo and the end-to-end tests:
//
//     raffle-x11 grab FILE.png     saves a screenshot of the whole screen
//     raffle-x11 grab FILE.png WINDOW
//                                  saves what the screen shows where the
//                                  window is, the size of the window
//     raffle-x11 close WINDOW      asks a window to close, as a window
//                                  manager's close button does
//     raffle-x11 press WINDOW X Y W H FILE.png
//                                  watches that part of the screen, and the
//                                  moment it changes presses Return in the
//                                  window and saves what it showed: what the
//                                  operator saw, pressing just as a new face
//                                  came up (so that it is certainly still on
//                                  screen when the press arrives)

#include "XScreen.h"

#include <QImage>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Grab(const XScreen& screen, const char* file, XScreen::WindowId window) {
    const QImage shot = window != None ? screen.ShotOfWindow(window) : screen.Shot(QRect(QPoint(0, 0), screen.Size()));
    return !shot.isNull() && shot.save(QString::fromLocal8Bit(file)) ? 0 : 1;
}

void SendKey(Display* display, Window window, KeySym key) {
    XKeyEvent event{};
    event.display = display;
    event.window = window;
    event.root = DefaultRootWindow(display);
    event.subwindow = None;
    event.time = CurrentTime;
    event.same_screen = True;
    event.keycode = XKeysymToKeycode(display, key);
    for (const int type : {KeyPress, KeyRelease}) {
        event.type = type;
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&event));
    }
    XSync(display, False);
}

int Press(const XScreen& screen, Window window, const QRect& area, const char* file) {
    const QImage before = screen.Shot(area);
    QImage seen = before;
    for (int look = 0; look < 5000 && seen == before; ++look)
        seen = screen.Shot(area);
    SendKey(screen.Display(), window, XK_Return);
    return !seen.isNull() && seen.save(QString::fromLocal8Bit(file)) ? 0 : 1;
}

int Close(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool press = argc == 8 && strcmp(argv[1], "press") == 0;
    const bool grabWindow = argc == 4 && strcmp(argv[1], "grab") == 0;
    if (argc != 3 && !press && !grabWindow) {
        fprintf(stderr,
                "usage: raffle-x11 grab FILE.png [WINDOW] | close WINDOW | "
                "press WINDOW X Y W H FILE.png\n");
        return 2;
    }
    const XScreen screen;
    if (!screen.IsOpen()) {
        fprintf(stderr, "raffle-x11: no display\n");
        return 1;
    }
    if (press)
        return Press(screen, Window(strtoul(argv[2], nullptr, 0)),
                     QRect(atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6])), argv[7]);
    if (strcmp(argv[1], "grab") == 0)
        return Grab(screen, argv[2], grabWindow ? Window(strtoul(argv[3], nullptr, 0)) : None);
    if (strcmp(argv[1], "close") == 0)
        return Close(screen.Display(), Window(strtoul(argv[2], nullptr, 0)));
    return 2;
}
