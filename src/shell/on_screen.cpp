// SPDX-License-Identifier: MIT
#include "shell/on_screen.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace shell {

class OnScreen::Report {
public:
    virtual ~Report() = default;
    virtual void drawn(QWidget& window) = 0;
    virtual bool shown() const = 0;
};

namespace {

// The X server's drawing is the screen; offscreen, nothing is shown anywhere.
class DrawnIsShown final : public OnScreen::Report {
public:
    void drawn(QWidget&) override {}
    bool shown() const override { return true; }
};

// A Wayland compositor shows a committed frame at its next refresh and then answers the frame
// callback; Qt delivers a requested update only once no callback is outstanding.
class FrameCallback final : public OnScreen::Report, public QObject {
public:
    void drawn(QWidget& window) override
    {
        window_ = window.windowHandle();
        window_->installEventFilter(this);
        window_->requestUpdate();
    }
    bool shown() const override { return seen_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            seen_ = true;
        return false;
    }

private:
    QPointer<QWindow> window_;
    bool seen_ = false;
};

xcb_atom_t compositor_selection(xcb_connection_t* connection)
{
    // A compositing manager owns _NET_WM_CM_Sn for the screen it composites.
    static const xcb_atom_t atom = [connection] {
        const char name[] = "_NET_WM_CM_S0";
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }();
    return atom;
}

// An X11 compositor draws the windows it composites on the screen itself, a frame or more after
// their clients did. The DAMAGE extension reports every change to the root window's pixels,
// whoever made it; once the changes since the window was drawn cover its area, the screen has
// shown it. Where no compositor runs, the window's own drawing was the screen.
class CompositedScreen final : public OnScreen::Report, public QAbstractNativeEventFilter {
public:
    explicit CompositedScreen(xcb_connection_t* connection)
        : connection_(connection),
          screen_(xcb_setup_roots_iterator(xcb_get_setup(connection)).data),
          // Asked now and read once the window is drawn, the answer costs no wait of its own.
          owner_(xcb_get_selection_owner(connection, compositor_selection(connection)))
    {
    }

    ~CompositedScreen() override
    {
        if (!owner_read_)
            xcb_discard_reply(connection_, owner_.sequence);
        if (damage_ != XCB_NONE) {
            xcb_damage_destroy(connection_, damage_);
            xcb_flush(connection_);
        }
    }

    void drawn(QWidget& window) override
    {
        const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
            xcb_get_selection_owner_reply(connection_, owner_, nullptr), &std::free);
        owner_read_ = true;
        if (!owner || owner->owner == XCB_NONE || !damage_reported(connection_))
            return;

        // Made only now, so that every change it reports came after the window was drawn.
        damage_ = xcb_generate_id(connection_);
        created_ = xcb_damage_create(connection_, damage_, screen_->root,
                                     XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES)
                       .sequence;
        const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> place(
            xcb_translate_coordinates_reply(connection_,
                                            xcb_translate_coordinates(connection_,
                                                                      xcb_window_t(window.winId()),
                                                                      screen_->root, 0, 0),
                                            nullptr),
            &std::free);
        if (!place) { // gone already
            xcb_damage_destroy(connection_, damage_);
            damage_ = XCB_NONE;
            return;
        }
        const qreal scale = window.devicePixelRatio();
        const QRect screen(0, 0, screen_->width_in_pixels, screen_->height_in_pixels);
        unseen_ =
            QRegion(QRect(QPoint(place->dst_x, place->dst_y), window.size() * scale) & screen);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool shown() const override { return damage_ == XCB_NONE || unseen_.isEmpty(); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != damage_reported(connection_)->first_event)
            return false;
        const auto* report = static_cast<const xcb_damage_notify_event_t*>(message);
        if (report->damage != damage_)
            return false;
        // A new damage object first reports the whole screen, in answer to its own creation.
        if (report->sequence == std::uint16_t(created_))
            return true;
        unseen_ -= QRect(report->area.x, report->area.y, report->area.width, report->area.height);
        return true;
    }

private:
    // The DAMAGE extension, set up for this connection, or null where the server has none.
    static const xcb_query_extension_reply_t* damage_reported(xcb_connection_t* connection)
    {
        static const xcb_query_extension_reply_t* extension = [connection] {
            const xcb_query_extension_reply_t* data =
                xcb_get_extension_data(connection, &xcb_damage_id);
            if (data == nullptr || !data->present)
                return static_cast<const xcb_query_extension_reply_t*>(nullptr);
            // The server honours requests of the extension only once a client has said which
            // version it speaks.
            std::free(xcb_damage_query_version_reply(
                connection,
                xcb_damage_query_version(connection, XCB_DAMAGE_MAJOR_VERSION,
                                         XCB_DAMAGE_MINOR_VERSION),
                nullptr));
            return data;
        }();
        return extension;
    }

    xcb_connection_t* connection_;
    const xcb_screen_t* screen_;
    xcb_get_selection_owner_cookie_t owner_;
    bool owner_read_ = false;
    xcb_damage_damage_t damage_ = XCB_NONE;
    unsigned created_ = 0;
    QRegion unseen_;
};

std::unique_ptr<OnScreen::Report> report_for_platform()
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return std::make_unique<FrameCallback>();
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (platform == QLatin1String("xcb") && x11 != nullptr && x11->connection() != nullptr)
        return std::make_unique<CompositedScreen>(x11->connection());
    return std::make_unique<DrawnIsShown>();
}

} // namespace

OnScreen::OnScreen() : report_(report_for_platform()) {}

OnScreen::~OnScreen() = default;

void OnScreen::drawn(QWidget& window)
{
    report_->drawn(window);
}

bool OnScreen::shown() const
{
    return report_->shown();
}

} // namespace shell
