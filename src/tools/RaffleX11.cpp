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
//     raffle-x11 watch X Y MS      prints the colour of the screen's pixel
//                                  at X, Y as rrggbb, once at the start and
//                                  again at each change, for MS milliseconds
//                                  or until nobody reads it any more

#include <QImage>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

QImage Shot(Display* display, int x, int y, int width, int height) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height), AllPlanes,
                              ZPixmap);
    if (!image)
        return QImage();
    QImage shot(width, height, QImage::Format_RGB32);
    // The usual 24-bit screen, pixels stored as 0x00rrggbb: row by row,
    // where a pixel at a time takes a while for a whole screen.
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xff0000 &&
                        image->green_mask == 0xff00 && image->blue_mask == 0xff;
    for (int row = 0; row < height; ++row) {
        auto* line = reinterpret_cast<QRgb*>(shot.scanLine(row));
        if (direct) {
            const auto* pixels = reinterpret_cast<const quint32*>(image->data + qsizetype(row) * image->bytes_per_line);
            for (int column = 0; column < width; ++column)
                line[column] = 0xff000000 | pixels[column];
            continue;
        }
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            line[column] = qRgb(int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff));
        }
    }
    XDestroyImage(image);
    return shot;
}

int Grab(Display* display, const char* file, Window window) {
    XWindowAttributes screen;
    XGetWindowAttributes(display, DefaultRootWindow(display), &screen);
    QRect area(0, 0, screen.width, screen.height);
    if (window != None) {
        XWindowAttributes attributes;
        int x = 0, y = 0;
        Window child;
        if (!XGetWindowAttributes(display, window, &attributes) ||
            !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
            return 1;
        area = QRect(x, y, attributes.width, attributes.height);
    }
    // What lies off the screen is black, as a copy of the whole screen's
    // shot would have it.
    const QRect onScreen = area & QRect(0, 0, screen.width, screen.height);
    QImage shot(area.size(), QImage::Format_RGB32);
    shot.fill(Qt::black);
    if (!onScreen.isEmpty()) {
        const QImage seen = Shot(display, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height());
        if (seen.isNull())
            return 1;
        for (int row = 0; row < seen.height(); ++row)
            memcpy(shot.scanLine(onScreen.y() - area.y() + row) + (onScreen.x() - area.x()) * 4, seen.constScanLine(row),
                   size_t(seen.bytesPerLine()));
    }
    return shot.save(QString::fromLocal8Bit(file)) ? 0 : 1;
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

int Press(Display* display, Window window, int x, int y, int width, int height, const char* file) {
    const QImage before = Shot(display, x, y, width, height);
    QImage seen = before;
    for (int look = 0; look < 5000 && seen == before; ++look)
        seen = Shot(display, x, y, width, height);
    SendKey(display, window, XK_Return);
    return !seen.isNull() && seen.save(QString::fromLocal8Bit(file)) ? 0 : 1;
}

int Watch(Display* display, int x, int y, int ms) {
    // Every two milliseconds: a face on screen for a single frame is seen,
    // and the X server keeps the time to draw the next.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    QRgb last = 0;
    bool first = true;
    while (std::chrono::steady_clock::now() < end) {
        const QImage shot = Shot(display, x, y, 1, 1);
        if (shot.isNull())
            return 1;
        const QRgb now = shot.pixel(0, 0);
        if (first || now != last) {
            // A reader gone (the test has seen enough) ends the watch.
            if (printf("%06x\n", unsigned(now & 0xffffff)) < 0 || fflush(stdout) != 0)
                return 0;
            last = now;
            first = false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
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
    const bool watch = argc == 5 && strcmp(argv[1], "watch") == 0;
    const bool grabWindow = argc == 4 && strcmp(argv[1], "grab") == 0;
    if (argc != 3 && !press && !watch && !grabWindow) {
        fprintf(stderr, "usage: raffle-x11 grab FILE.png [WINDOW] | close WINDOW | press WINDOW X Y W H FILE.png | "
                        "watch X Y MS\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "raffle-x11: no display\n");
        return 1;
    }
    int status = 2;
    if (press)
        status = Press(display, Window(strtoul(argv[2], nullptr, 0)), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]),
                       atoi(argv[6]), argv[7]);
    else if (watch)
        status = Watch(display, atoi(argv[2]), atoi(argv[3]), atoi(argv[4]));
    else if (grabWindow)
        status = Grab(display, argv[2], Window(strtoul(argv[3], nullptr, 0)));
    else if (strcmp(argv[1], "grab") == 0)
        status = Grab(display, argv[2], None);
    else if (strcmp(argv[1], "close") == 0)
        status = Close(display, Window(strtoul(argv[2], nullptr, 0)));
    XCloseDisplay(display);
    return status;
}
