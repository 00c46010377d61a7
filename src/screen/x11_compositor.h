// SPDX-License-Identifier: MIT
// Whether a compositing manager draws an X11 screen, and whether the window manager says that
// the compositor names each frame it shows: known without a request per window, and kept as the
// display reports changes, for a window manager or compositor may be replaced while the program
// runs.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <optional>
#include <xcb/xcb.h>

namespace screen {

class X11Compositor final : public QObject, public QAbstractNativeEventFilter {
public:
    // The one of the application's connection, made at the first call, for the screen that Qt
    // shows its windows on.
    static X11Compositor& of(xcb_connection_t* connection);
    ~X11Compositor() override;

    const xcb_screen_t& screen() const { return screen_; }

    // As of the last event handled.
    bool composites();
    bool frames_announced();
    // Whether the compositor running animates a new window in, as seen on a window it showed;
    // unknown until one was watched, and again once another compositor takes over.
    std::optional<bool> animates_new_windows();
    void learn_animates_new_windows(bool animates);

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override;

private:
    X11Compositor(xcb_connection_t* connection, int screen_number);
    void ask_supported();
    // What is known of the compositor goes with it.
    void set_owner(xcb_window_t owner);

    xcb_connection_t* connection_;
    const xcb_screen_t& screen_;
    xcb_window_t root_;
    xcb_atom_t selection_;
    xcb_atom_t supported_;
    xcb_atom_t frame_drawn_;
    // Without the XFIXES extension nothing tells of a new owner: it is asked each time.
    bool owner_reported_;
    std::optional<xcb_get_selection_owner_cookie_t> owner_asked_;
    xcb_window_t owner_ = XCB_NONE;
    std::optional<xcb_get_property_cookie_t> supported_asked_;
    bool frames_announced_ = false;
    std::optional<bool> animates_new_windows_;
};

} // namespace screen
