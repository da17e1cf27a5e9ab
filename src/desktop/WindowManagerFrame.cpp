/*
 * Talks to the X server over Qt's own xcb connection about one window and the frame the window
 * manager draws around it. The constructor finds the root window and the frame, which is the
 * window's parent unless that parent is the root, interns the atoms and installs a native event
 * filter. That filter turns property, configure and reparent events into Changed, and turns the
 * first complete frame extents after AskExtents into ExtentsTold. With no connection, Extents,
 * ClientArea and MoveClientTo return nothing or do nothing. ManagesFullScreen and OffersExtents
 * need no instance and ask whether a live window manager names a hint.
 */
#include "WindowManagerFrame.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// xcb replies are allocated with malloc, so they are released with free.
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
    // This blocks until the server answers. The error, if any, is freed at once, and callers see
    // only a null reply.
    ReplyPtr<Reply> answer(reply(connection, cookie, &error));
    std::free(error);
    return answer;
}

// Reads up to longs 32-bit items from offset 0. A null result means the property is missing, of
// another type or not 32-bit, so any reply returned can be read through Longs.
ReplyPtr<xcb_get_property_reply_t> Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                            xcb_atom_t type, uint32_t longs) {
    auto reply = Ask(connection, xcb_get_property(connection, false, window, property, type, 0, longs),
                     xcb_get_property_reply);
    if (!reply || reply->type != type || reply->format != 32)
        return nullptr;
    return reply;
}

// The pointer is valid only as long as the reply it comes from.
const uint32_t* Longs(const ReplyPtr<xcb_get_property_reply_t>& reply) {
    return static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

// Passing only_if_exists as false creates the atom when it is absent. A failed request gives
// XCB_ATOM_NONE.
xcb_atom_t AtomOf(xcb_connection_t* connection, const char* name) {
    const auto reply =
        Ask(connection, xcb_intern_atom(connection, false, uint16_t(std::strlen(name)), name), xcb_intern_atom_reply);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Qt's own connection to the X server; none off X11 (the offscreen
// platform offers an X11 interface too, without windows on it).
xcb_connection_t* QtConnection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Whether a running window manager names hint in _NET_SUPPORTED. One that
// has gone leaves its _NET_SUPPORTED behind; the check window, which names
// itself, goes with it.
bool WindowManagerSupports(xcb_connection_t* connection, xcb_window_t root, const char* hint) {
    const xcb_atom_t check = AtomOf(connection, "_NET_SUPPORTING_WM_CHECK");
    const auto rootCheck = Property(connection, root, check, XCB_ATOM_WINDOW, 1);
    // Fewer than 4 bytes means the property holds no window id.
    if (!rootCheck || xcb_get_property_value_length(rootCheck.get()) < 4)
        return false;
    const xcb_window_t checkWindow = Longs(rootCheck)[0];
    const auto selfCheck = Property(connection, checkWindow, check, XCB_ATOM_WINDOW, 1);
    // A check window that no longer exists gives no reply here, because Ask absorbs the error. So
    // a stale root property left by a window manager that has gone fails this test.
    if (!selfCheck || xcb_get_property_value_length(selfCheck.get()) < 4 || Longs(selfCheck)[0] != checkWindow)
        return false;

    const xcb_atom_t wanted = AtomOf(connection, hint);
    // At most 1024 atoms are read, so a hint beyond them is not found.
    const auto supported = Property(connection, root, AtomOf(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 1024);
    if (!supported)
        return false;
    // The length is in bytes, four per atom.
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    const uint32_t* atoms = Longs(supported);
    return std::find(atoms, atoms + count, wanted) != atoms + count;
}

}  // namespace

WindowManagerFrame::WindowManagerFrame(const QWindow& window, QObject* parent) : QObject(parent) {
    // A QWindow whose native window is not made yet has no handle, and it gets no connection.
    connection = window.handle() ? QtConnection() : nullptr;
    if (!connection)
        return;
    this->window = quint32(window.winId());
    const auto tree = Ask(connection, xcb_query_tree(connection, this->window), xcb_query_tree_reply);
    // Without a tree the connection is cleared, which turns every later call into a no-op. It also
    // keeps the destructor from removing a filter that was never installed.
    if (!tree) {
        connection = nullptr;
        return;
    }
    root = tree->root;
    extentsAtom = AtomOf(connection, "_NET_FRAME_EXTENTS");
    stateAtom = AtomOf(connection, "_NET_WM_STATE");
    // The filter is installed only on this path, which the destructor's connection check mirrors.
    QCoreApplication::instance()->installNativeEventFilter(this);
    WatchFrame();
}

WindowManagerFrame::~WindowManagerFrame() {
    if (connection)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

namespace {

bool RootNames(const char* hint) {
    xcb_connection_t* connection = QtConnection();
    if (!connection)
        return false;
    // Only the first screen's root window is asked.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    return screen && WindowManagerSupports(connection, screen->root, hint);
}

}  // namespace

bool WindowManagerFrame::ManagesFullScreen() {
    return RootNames("_NET_WM_STATE_FULLSCREEN");
}

bool WindowManagerFrame::OffersExtents() {
    return RootNames("_NET_REQUEST_FRAME_EXTENTS");
}

quint32 WindowManagerFrame::Atom(const char* name) const {
    return AtomOf(connection, name);
}

void WindowManagerFrame::WatchFrame() {
    const auto tree = Ask(connection, xcb_query_tree(connection, window), xcb_query_tree_reply);
    // A parent that is the root means no frame has been put around the window yet, so frame is 0.
    frame = tree && tree->parent != root ? tree->parent : 0;
    if (!frame)
        return;
    // The window manager moves the frame, not the window in it, and tells
    // the window only if it keeps to the rules; the X server tells whoever
    // asks.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Selecting structure events on the frame makes the server send its ConfigureNotify events to
    // this client, so moves of the frame reach the filter.
    xcb_change_window_attributes(connection, frame, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}

bool WindowManagerFrame::AskExtents() {
    // Support is checked again at the moment of asking, since the window manager may have changed
    // since OffersExtents.
    if (!connection || !WindowManagerSupports(connection, root, "_NET_REQUEST_FRAME_EXTENTS"))
        return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    // The message names the window whose extents are wanted and goes to the root, masked for
    // substructure events, where a window manager listens.
    message.window = window;
    message.type = Atom("_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(connection, false, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    // The answer comes as a property on the window, its change as an event.
    asked = true;
    return true;
}

std::optional<QMargins> WindowManagerFrame::Extents() const {
    if (!connection)
        return std::nullopt;
    const auto reply = Property(connection, window, extentsAtom, XCB_ATOM_CARDINAL, 4);
    // Exactly four 32-bit values, 16 bytes, are expected; any other length counts as no answer.
    if (!reply || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    const uint32_t* widths = Longs(reply);  // left, right, top, bottom
    // The property's order is left, right, top, bottom, and QMargins takes left, top, right,
    // bottom. For example, {4, 4, 24, 4} becomes QMargins(4, 24, 4, 4).
    return QMargins(int(widths[0]), int(widths[2]), int(widths[1]), int(widths[3]));
}

QRect WindowManagerFrame::ClientArea() const {
    if (!connection)
        return {};
    const auto geometry = Ask(connection, xcb_get_geometry(connection, window), xcb_get_geometry_reply);
    // The geometry's own x and y are relative to the parent, that is the frame. Translating (0, 0)
    // to the root gives the client area's position on the desktop.
    const auto origin = Ask(connection, xcb_translate_coordinates(connection, window, root, 0, 0),
                            xcb_translate_coordinates_reply);
    if (!geometry || !origin)
        return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

void WindowManagerFrame::MoveClientTo(QPoint point) const {
    if (!connection)
        return;
    // The signed coordinates are passed in place of xcb's uint32_t value list, so negative
    // positions keep their bit pattern.
    const int32_t position[] = {point.x(), point.y()};
    xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                         reinterpret_cast<const uint32_t*>(position));
    xcb_flush(connection);
}

bool WindowManagerFrame::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Masking off 0x80 drops the flag that marks events sent by other clients, so synthetic
    // notifications are handled like real ones.
    switch (event->response_type & ~0x80) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* changed = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (changed->window != window || (changed->atom != extentsAtom && changed->atom != stateAtom))
            break;
        // Extents that change without a pending request, or that cannot yet be read, emit only
        // Changed.
        if (changed->atom == extentsAtom && asked) {
            if (const std::optional<QMargins> extents = Extents()) {
                asked = false;
                emit ExtentsTold(*extents);
            }
        }
        emit Changed();
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto* configured = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (configured->window == window || (frame && configured->window == frame))
            emit Changed();
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto* reparented = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
        // Being given a new parent means a new frame, whose events must be selected again.
        if (reparented->window == window) {
            WatchFrame();
            emit Changed();
        }
        break;
    }
    default:
        break;
    }
    // Returning false lets Qt handle every event as well.
    return false;
}
