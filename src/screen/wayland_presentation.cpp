// SPDX-License-Identifier: MIT
#include "screen/wayland_presentation.h"

#include "presentation-time-client-protocol.h"

#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <qpa/qplatformnativeinterface.h>
#include <utility>
#include <vector>
#include <wayland-client.h>

namespace screen {

namespace {

// The request that makes one has its name, which hides the type's.
using Feedback = struct wp_presentation_feedback;

wl_surface* surface_of(QWindow& window)
{
    return static_cast<wl_surface*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", &window));
}

void bind_presentation(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t)
{
    if (std::strcmp(interface, wp_presentation_interface.name) == 0)
        *static_cast<wp_presentation**>(data) = static_cast<wp_presentation*>(
            wl_registry_bind(registry, name, &wp_presentation_interface, 1));
}

const wl_registry_listener registry_listener = {
    .global = bind_presentation,
    .global_remove = [](void*, wl_registry*, std::uint32_t) {},
};

// The compositor's presentation reports, answering on Qt's default queue, or null where it has
// none. The registry answers on a queue of its own, so that its round trip handles none of Qt's
// events.
wp_presentation* bound_presentation(wl_display* display)
{
    wl_event_queue* const queue = wl_display_create_queue(display);
    auto* const on_queue = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(on_queue), queue);
    wl_registry* const registry = wl_display_get_registry(on_queue);
    wl_proxy_wrapper_destroy(on_queue);
    wp_presentation* presentation = nullptr;
    wl_registry_add_listener(registry, &registry_listener, &presentation);
    const bool listed = wl_display_roundtrip_queue(display, queue) >= 0;
    wl_registry_destroy(registry);
    if (presentation != nullptr)
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(presentation), nullptr); // the default
    wl_event_queue_destroy(queue);
    if (listed)
        return presentation;
    if (presentation != nullptr)
        wp_presentation_destroy(presentation);
    return nullptr;
}

} // namespace

// A compositor reports that a content update was presented, or that it was discarded: replaced by
// a later commit before any frame showed it. wlroots 0.15's headless outputs never send the
// presented report of an update taken for a frame, yet a later commit no longer discards it. So
// each time the compositor answers the frame callback of the last commit, a new commit follows,
// and the report asked for before it, neither presented nor discarded by the time the compositor
// has handled that commit, was taken for a frame: the screen shows the window.
//
// The reports come on the display's default queue, which Qt handles on the main thread: Qt 6.4's
// thread that reads the socket has the main thread's event loop handle that queue after each read.
// The listeners run there, inside Qt's handling, so they only note the answer: asking again
// commits Qt's surface, which waits until Qt has finished handling events.
class WaylandPresentation::Connection {
public:
    Connection(wl_display* display, wp_presentation* presentation)
        : display_(display), presentation_(presentation)
    {
    }

    ~Connection()
    {
        for (const auto& [number, feedback] : outstanding_)
            wp_presentation_feedback_destroy(feedback);
        for (wl_callback* callback : {frame_, handled_})
            if (callback != nullptr)
                wl_callback_destroy(callback);
        wl_display_flush(display_);
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void watch(QWindow& window)
    {
        window_ = &window;
        ask();
    }

    bool presented() const { return presented_; }

private:
    // Asks for a report on the content Qt has committed to the window's surface so far, through a
    // commit of its own: one with no new buffer keeps what Qt drew. Its damage, drawn again from
    // the same buffer, has the compositor make a frame with the window in it.
    void ask()
    {
        wl_surface* const surface = window_ ? surface_of(*window_) : nullptr;
        if (surface == nullptr) {
            // A window without a surface shows nothing, however long one waits.
            presented_ = true;
            return;
        }
        Feedback* const feedback = wp_presentation_feedback(presentation_, surface);
        wp_presentation_feedback_add_listener(feedback, &feedback_listener, this);
        superseded_ = latest_;
        latest_ = ++asked_;
        outstanding_.emplace_back(latest_, feedback);
        if (frame_ != nullptr)
            wl_callback_destroy(frame_);
        frame_ = wl_surface_frame(surface);
        wl_callback_add_listener(frame_, &frame_listener, this);
        if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface)) >=
            WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION)
            wl_surface_damage_buffer(surface, 0, 0, 1, 1);
        else
            wl_surface_damage(surface, 0, 0, 1, 1);
        wl_surface_commit(surface);
        if (handled_ != nullptr)
            wl_callback_destroy(handled_);
        handled_ = wl_display_sync(display_);
        wl_callback_add_listener(handled_, &handled_listener, this);
        wl_display_flush(display_);
    }

    // Once Qt has finished handling events; one ask covers every answer that came meanwhile.
    void ask_again()
    {
        if (std::exchange(asking_again_, true))
            return;
        QMetaObject::invokeMethod(
            &event_loop_,
            [this] {
                asking_again_ = false;
                if (!presented_)
                    ask();
            },
            Qt::QueuedConnection);
    }

    // The number of the report `feedback` was asked as; it is answered.
    unsigned answer(Feedback* feedback)
    {
        const auto found =
            std::find_if(outstanding_.begin(), outstanding_.end(),
                         [feedback](const auto& ask) { return ask.second == feedback; });
        const unsigned number = found->first;
        outstanding_.erase(found);
        wp_presentation_feedback_destroy(feedback);
        return number;
    }

    void report(Feedback* feedback, bool shown)
    {
        const unsigned number = answer(feedback);
        if (shown) {
            presented_ = true;
            return;
        }
        // Discarded by a later commit of Qt's, the content that commit made current is asked
        // about; those discarded by a commit of this class's own are followed by its report.
        if (number == latest_)
            ask_again();
    }

    void frame_done(wl_callback* frame)
    {
        wl_callback_destroy(frame);
        frame_ = nullptr;
        ask_again();
    }

    void commit_handled(wl_callback* handled)
    {
        wl_callback_destroy(handled);
        handled_ = nullptr;
        if (std::any_of(outstanding_.begin(), outstanding_.end(),
                        [this](const auto& ask) { return ask.first == superseded_; }))
            presented_ = true;
    }

    static const wp_presentation_feedback_listener feedback_listener;
    static const wl_callback_listener frame_listener;
    static const wl_callback_listener handled_listener;

    wl_display* const display_;
    wp_presentation* const presentation_;
    QPointer<QWindow> window_;
    QObject event_loop_; // where asking again is posted to
    bool presented_ = false;
    bool asking_again_ = false;
    // Reports not answered yet, by number in the order asked.
    std::vector<std::pair<unsigned, Feedback*>> outstanding_;
    unsigned asked_ = 0;
    unsigned latest_ = 0;            // the report asked with the last commit
    unsigned superseded_ = 0;        // the one asked before it
    wl_callback* frame_ = nullptr;   // the last commit's frame callback
    wl_callback* handled_ = nullptr; // answered once the compositor has handled the last commit
};

const wp_presentation_feedback_listener WaylandPresentation::Connection::feedback_listener = {
    .sync_output = [](void*, Feedback*, wl_output*) {},
    .presented = [](void* data, Feedback* feedback, std::uint32_t, std::uint32_t, std::uint32_t,
                    std::uint32_t, std::uint32_t, std::uint32_t,
                    std::uint32_t) { static_cast<Connection*>(data)->report(feedback, true); },
    .discarded =
        [](void* data, Feedback* feedback) {
            static_cast<Connection*>(data)->report(feedback, false);
        },
};

const wl_callback_listener WaylandPresentation::Connection::frame_listener = {
    .done = [](void* data, wl_callback* frame,
               std::uint32_t) { static_cast<Connection*>(data)->frame_done(frame); },
};

const wl_callback_listener WaylandPresentation::Connection::handled_listener = {
    .done = [](void* data, wl_callback* handled,
               std::uint32_t) { static_cast<Connection*>(data)->commit_handled(handled); },
};

std::unique_ptr<WaylandPresentation> WaylandPresentation::offered()
{
    QPlatformNativeInterface* const native = QGuiApplication::platformNativeInterface();
    auto* const display =
        native == nullptr
            ? nullptr
            : static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    if (display == nullptr)
        return nullptr;
    // Asked for once: the registry's round trip would otherwise hold up every window.
    static wp_presentation* const presentation = bound_presentation(display);
    if (presentation == nullptr)
        return nullptr;
    return std::unique_ptr<WaylandPresentation>(
        new WaylandPresentation(std::make_unique<Connection>(display, presentation)));
}

WaylandPresentation::WaylandPresentation(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection))
{
}

WaylandPresentation::~WaylandPresentation() = default;

void WaylandPresentation::watch(QWindow& window)
{
    connection_->watch(window);
}

bool WaylandPresentation::presented() const
{
    return connection_->presented();
}

} // namespace screen
