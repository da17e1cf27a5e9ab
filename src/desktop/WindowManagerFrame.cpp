#include "WindowManagerFrame.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

// Errors are taken here: left to the event queue, Qt would print each one
// (a check window that has gone away, for instance).
template <typename Reply, typename Cookie>
ReplyPtr<Reply> Ask(xcb_connection_t* connection, Cookie cookie,
                    Reply* (*reply)(xcb_connection_t*, Cookie, xcb_generic_error_t**)) {
    xcb_generic_error_t* error = nullptr;
    ReplyPtr<Reply> answer(reply(connection, cookie, &error));
    std::free(error);
    return answer;
}

ReplyPtr<xcb_get_property_reply_t> Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                            xcb_atom_t type, uint32_t longs) {
    auto reply = Ask(connection, xcb_get_property(connection, false, window, property, type, 0, longs),
                     xcb_get_property_reply);
    if (!reply || reply->type != type || reply->format != 32)
        return nullptr;
    return reply;
}

const uint32_t* Longs(const ReplyPtr<xcb_get_property_reply_t>& reply) {
    return static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

ReplyPtr<xcb_get_geometry_reply_t> Geometry(xcb_connection_t* connection, xcb_window_t window) {
    return Ask(connection, xcb_get_geometry(connection, window), xcb_get_geometry_reply);
}

}  // namespace

WindowManagerFrame::WindowManagerFrame(const QWindow& window) {
    // The offscreen platform offers an X11 interface too, without windows on it.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.handle())
        return;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    this->window = quint32(window.winId());
    if (const auto geometry = Geometry(connection, this->window))
        root = geometry->root;
    else
        connection = nullptr;
}

quint32 WindowManagerFrame::Atom(const char* name) const {
    const auto reply =
        Ask(connection, xcb_intern_atom(connection, false, uint16_t(std::strlen(name)), name), xcb_intern_atom_reply);
    return reply ? reply->atom : quint32(XCB_ATOM_NONE);
}

bool WindowManagerFrame::WindowManagerSupports(const char* hint) const {
    if (!connection)
        return false;
    // A window manager that has gone leaves its _NET_SUPPORTED behind; the
    // check window, which names itself, goes with it.
    const xcb_atom_t check = Atom("_NET_SUPPORTING_WM_CHECK");
    const auto rootCheck = Property(connection, root, check, XCB_ATOM_WINDOW, 1);
    if (!rootCheck || xcb_get_property_value_length(rootCheck.get()) < 4)
        return false;
    const xcb_window_t checkWindow = Longs(rootCheck)[0];
    const auto selfCheck = Property(connection, checkWindow, check, XCB_ATOM_WINDOW, 1);
    if (!selfCheck || xcb_get_property_value_length(selfCheck.get()) < 4 || Longs(selfCheck)[0] != checkWindow)
        return false;

    const xcb_atom_t wanted = Atom(hint);
    const auto supported = Property(connection, root, Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 1024);
    if (!supported)
        return false;
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    const uint32_t* atoms = Longs(supported);
    return std::find(atoms, atoms + count, wanted) != atoms + count;
}

bool WindowManagerFrame::ManagesFullScreen() const {
    return WindowManagerSupports("_NET_WM_STATE_FULLSCREEN");
}

std::optional<QMargins> WindowManagerFrame::Extents(std::chrono::milliseconds wait) const {
    if (!WindowManagerSupports("_NET_REQUEST_FRAME_EXTENTS"))
        return std::nullopt;

    const xcb_atom_t extents = Atom("_NET_FRAME_EXTENTS");
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom("_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(connection, false, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);

    // The answer comes as a property on the window. Qt's own thread reads
    // the connection's events, so this asks again rather than waiting for
    // the PropertyNotify; openbox answers within a round trip or two.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto reply = Property(connection, window, extents, XCB_ATOM_CARDINAL, 4);
        if (reply && xcb_get_property_value_length(reply.get()) == 16) {
            const uint32_t* widths = Longs(reply);  // left, right, top, bottom
            return QMargins(int(widths[0]), int(widths[2]), int(widths[1]), int(widths[3]));
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

QSize WindowManagerFrame::ClientSize() const {
    const auto geometry = connection ? Geometry(connection, window) : nullptr;
    return geometry ? QSize(geometry->width, geometry->height) : QSize();
}

QSize WindowManagerFrame::DesktopSize() const {
    const auto geometry = connection ? Geometry(connection, root) : nullptr;
    return geometry ? QSize(geometry->width, geometry->height) : QSize();
}

void WindowManagerFrame::MoveClientTo(QPoint point) const {
    if (!connection)
        return;
    const int32_t position[] = {point.x(), point.y()};
    xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                         reinterpret_cast<const uint32_t*>(position));
    xcb_flush(connection);
}
