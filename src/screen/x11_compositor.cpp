// SPDX-License-Identifier: MIT
#include "screen/x11_compositor.h"

#include "screen/x11_setup.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <qpa/qplatformnativeinterface.h>
#include <string>
#include <xcb/xfixes.h>

namespace screen {

namespace {

// Keeps track of whether a compositing manager owns its selection on one X11 screen, and whether
// the root's _NET_SUPPORTED lists _NET_WM_FRAME_DRAWN. The constructor sends both questions ahead
// and keeps their cookies, so waiting for a reply is put off until composites() or
// frames_announced() needs it. From then on the native event filter keeps the cached state
// current: it drops an answer overtaken by a change, takes a new owner from the event itself and
// asks for a changed property again. What callers learn about animation lasts until set_owner()
// sees a different owner.
struct Free {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;

// The setup's screens live as long as the connection.
const xcb_screen_t& numbered_screen(xcb_connection_t* connection, int number)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Stopping at rem 1 keeps the iterator on a real screen: with two screens, number 5 takes one
    // step and gives the last.
    for (int skipped = 0; skipped < number && screens.rem > 1; ++skipped)
        xcb_screen_next(&screens);
    return *screens.data;
}

} // namespace

X11Compositor& X11Compositor::of(xcb_connection_t* connection)
{
    // Owned by the application, and gone with it.
    static QPointer<X11Compositor> made;
    // The pointer turns null when the application deletes its child, so a later call makes a new
    // one; until then the connection passed in is ignored.
    if (!made) {
        // Qt shows its windows on the screen the display names first.
        const int number = int(reinterpret_cast<std::intptr_t>(
            QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("x11screen")));
        made = new X11Compositor(connection, number);
    }
    return *made;
}

X11Compositor::X11Compositor(xcb_connection_t* connection, int screen_number)
    : QObject(QCoreApplication::instance()), connection_(connection),
      screen_(numbered_screen(connection, screen_number)), root_(screen_.root)
{
    // A compositing manager owns the selection _NET_WM_CM_S<n> of the screen it draws.
    const std::string selection = "_NET_WM_CM_S" + std::to_string(screen_number);
    const auto atoms =
        intern_atoms(connection, {selection, "_NET_SUPPORTED", "_NET_WM_FRAME_DRAWN"});
    selection_ = atoms[0];
    supported_ = atoms[1];
    frame_drawn_ = atoms[2];
    // XFIXES expects each client to negotiate a version before its other requests, so this comes
    // before the selection events are chosen.
    owner_reported_ = set_up_extension(connection, xcb_xfixes_id, [](xcb_connection_t* c) {
        return xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION)
            .sequence;
    });
    if (owner_reported_)
        xcb_xfixes_select_selection_input(
            connection, root_, selection_,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // The root's events that this client takes are one mask, Qt's too: added to, not replaced.
    const Reply<xcb_get_window_attributes_reply_t> root_attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, root_), nullptr));
    const std::uint32_t mask =
        (root_attributes ? root_attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, root_, XCB_CW_EVENT_MASK, &mask);
    // Asked only once the events are chosen: a change after the answer is then reported.
    owner_asked_ = xcb_get_selection_owner(connection, selection_);
    ask_supported();
    xcb_flush(connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11Compositor::~X11Compositor()
{
    // Tells xcb to throw away a reply that nobody will collect, which it would otherwise keep.
    if (owner_asked_)
        xcb_discard_reply(connection_, owner_asked_->sequence);
    if (supported_asked_)
        xcb_discard_reply(connection_, supported_asked_->sequence);
}

bool X11Compositor::composites()
{
    if (!owner_reported_)
        owner_asked_ = xcb_get_selection_owner(connection_, selection_);
    // With XFIXES only the first call may wait here; later ones return the cached owner. A failed
    // request counts as no owner.
    if (owner_asked_) {
        const Reply<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(connection_, *owner_asked_, nullptr));
        set_owner(reply ? reply->owner : xcb_window_t(XCB_NONE));
        owner_asked_.reset();
    }
    return owner_ != XCB_NONE;
}

bool X11Compositor::frames_announced()
{
    if (supported_asked_) {
        const Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection_, *supported_asked_, nullptr));
        supported_asked_.reset();
        frames_announced_ = false;
        // A missing property comes back with format 0 and so announces nothing. The length is in
        // bytes, 4 to an atom: 12 bytes hold 3 atoms.
        if (reply && reply->format == 32) {
            const auto* atom = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
            const int count = xcb_get_property_value_length(reply.get()) / 4;
            frames_announced_ = std::find(atom, atom + count, frame_drawn_) != atom + count;
        }
    }
    return frames_announced_;
}

std::optional<bool> X11Compositor::animates_new_windows()
{
    // composites() goes first because it may take in a new owner, which clears the remembered
    // value.
    return composites() ? animates_new_windows_ : std::nullopt;
}

void X11Compositor::learn_animates_new_windows(bool animates)
{
    animates_new_windows_ = animates;
}

bool X11Compositor::nativeEventFilter(const QByteArray& type, void* message, qintptr*)
{
    if (type != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client; without it 156 and 28 are both a
    // PropertyNotify.
    const std::uint8_t kind = event->response_type & 0x7f;
    if (kind == XCB_PROPERTY_NOTIFY) {
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        if (change->window == root_ && change->atom == supported_) {
            // The pending answer may predate this change. A deleted property is not asked for
            // again: the answer stays false.
            if (supported_asked_)
                xcb_discard_reply(connection_, supported_asked_->sequence);
            supported_asked_.reset();
            frames_announced_ = false;
            if (change->state == XCB_PROPERTY_NEW_VALUE)
                ask_supported();
        }
    } else if (owner_reported_ &&
               kind == xcb_get_extension_data(connection_, &xcb_xfixes_id)->first_event +
                           XCB_XFIXES_SELECTION_NOTIFY) {
        const auto* change = static_cast<const xcb_xfixes_selection_notify_event_t*>(message);
        if (change->window == root_ && change->selection == selection_) {
            // Left pending, the older answer could overwrite the owner this event brings at the
            // next composites().
            if (owner_asked_)
                xcb_discard_reply(connection_, owner_asked_->sequence);
            owner_asked_.reset();
            set_owner(change->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER
                          ? change->owner
                          : xcb_window_t(XCB_NONE));
        }
    }
    // Qt follows some of these itself.
    return false;
}

void X11Compositor::set_owner(xcb_window_t owner)
{
    // The same owner reported again keeps what was learned; losing the owner clears it at once.
    if (owner != owner_)
        animates_new_windows_.reset();
    owner_ = owner;
}

void X11Compositor::ask_supported()
{
    // Reads at most 4096 32-bit units, that is 4096 atoms, and leaves the property in place.
    supported_asked_ = xcb_get_property(connection_, 0, root_, supported_, XCB_ATOM_ATOM, 0, 4096);
}

} // namespace screen
