/*
 * Wraps one Xlib connection, opened in the constructor and closed in the destructor, and reads the
 * screen through the root window. Shot copies root pixels into a QImage; Area finds a window's
 * origin in root coordinates, and ShotOfWindow combines the two, painting black where the window
 * leaves the screen. WindowsOf walks the window tree and reads window properties through Property.
 * Because PassOver replaces the error handler, a failing request makes the call return its empty
 * result instead of ending the process.
 */
#include "XScreen.h"

#include <QRegularExpression>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace {

// Returning 0 ignores the error; Xlib's default handler would print it and exit.
int PassOver(Display*, XErrorEvent*) {
    return 0;
}

// The window's property as bytes, empty when it has none of that type.
QByteArray Property(Display* display, Window window, Atom property, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so up to 16 KiB is read; a longer property comes back
    // cut short.
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actualType, &format, &items, &after,
                           &data) != Success ||
        !data)
        return {};
    QByteArray bytes;
    // When the property has another type, bytes stays empty, yet data is still freed below.
    if (actualType == type)
        bytes = format == 32 ? QByteArray(reinterpret_cast<const char*>(data), qsizetype(items * sizeof(long)))
                             : QByteArray(reinterpret_cast<const char*>(data), qsizetype(items * (format / 8)));
    XFree(data);
    return bytes;
}

}  // namespace

XScreen::XScreen() : display(XOpenDisplay(nullptr)) {
    XSetErrorHandler(PassOver);
}

XScreen::~XScreen() {
    if (display)
        XCloseDisplay(display);
}

QSize XScreen::Size() const {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, DefaultRootWindow(display), &attributes))
        return {};
    return QSize(attributes.width, attributes.height);
}

QImage XScreen::Shot(const QRect& area) const {
    XImage* image = XGetImage(display, DefaultRootWindow(display), area.x(), area.y(), unsigned(area.width()),
                              unsigned(area.height()), AllPlanes, ZPixmap);
    if (!image)
        return QImage();
    QImage shot(area.size(), QImage::Format_RGB32);
    // The usual 24-bit screen, pixels stored as 0x00rrggbb: row by row,
    // where a pixel at a time takes a while for a whole screen.
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xff0000 &&
                        image->green_mask == 0xff00 && image->blue_mask == 0xff;
    for (int row = 0; row < area.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(shot.scanLine(row));
        if (direct) {
            // bytes_per_line may be larger than width * 4, so each row starts from the stride.
            const auto* pixels = reinterpret_cast<const quint32*>(image->data + qsizetype(row) * image->bytes_per_line);
            for (int column = 0; column < area.width(); ++column)
                line[column] = 0xff000000 | pixels[column];
            continue;
        }
        for (int column = 0; column < area.width(); ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            // The slow path assumes 8-bit channels at bits 16, 8 and 0 of the pixel value.
            line[column] = qRgb(int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff));
        }
    }
    XDestroyImage(image);
    return shot;
}

QRect XScreen::Area(WindowId window) const {
    XWindowAttributes attributes;
    int x = 0, y = 0;
    Window child;
    // Translating the window's (0, 0) to the root gives its origin on the screen, which is
    // negative for a window partly off its left or top edge.
    if (!XGetWindowAttributes(display, window, &attributes) ||
        !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return QRect();
    return QRect(x, y, attributes.width, attributes.height);
}

QImage XScreen::ShotOfWindow(WindowId window) const {
    const QRect area = Area(window);
    if (area.isEmpty())
        return QImage();
    // A window at (-100, 50) sized 400 by 300 on a 1920 by 1080 screen gives onScreen (0, 50)
    // sized 300 by 300, which is copied into the shot from column 100 of row 0.
    const QRect onScreen = area & QRect(QPoint(0, 0), Size());
    QImage shot(area.size(), QImage::Format_RGB32);
    shot.fill(Qt::black);
    if (!onScreen.isEmpty()) {
        const QImage seen = Shot(onScreen);
        if (seen.isNull())
            return QImage();
        for (int row = 0; row < seen.height(); ++row)
            memcpy(shot.scanLine(onScreen.y() - area.y() + row) + (onScreen.x() - area.x()) * 4,
                   seen.constScanLine(row), size_t(seen.bytesPerLine()));
    }
    return shot;
}

QList<XScreen::WindowId> XScreen::WindowsOf(qint64 pid, const QRegularExpression& name) const {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom nameAtom = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    QList<WindowId> found;
    // Breadth first from the root; children are queued before the viewable check, so windows
    // inside unmapped ones are still searched.
    QList<Window> pending{DefaultRootWindow(display)};
    while (!pending.isEmpty()) {
        const Window window = pending.takeFirst();
        Window root, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i)
                pending << children[i];
            if (children)
                XFree(children);
        }
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
            continue;
        const QByteArray windowPid = Property(display, window, pidAtom, XA_CARDINAL);
        // The pid is read as a long, which is how Property stores format-32 data, so shorter data
        // is rejected first; windows without _NET_WM_PID never match.
        if (windowPid.size() < qsizetype(sizeof(long)) || *reinterpret_cast<const long*>(windowPid.constData()) != pid)
            continue;
        QByteArray title = Property(display, window, nameAtom, utf8);
        // Falls back to the older WM_NAME property when _NET_WM_NAME is missing or empty.
        if (title.isEmpty())
            title = Property(display, window, XA_WM_NAME, XA_STRING);
        if (name.match(QString::fromUtf8(title)).hasMatch())
            found << window;
    }
    return found;
}
