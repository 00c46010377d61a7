// SPDX-License-Identifier: MIT
#include "shell/wayland_presentation.h"

#include "presentation-time-client-protocol.h"

#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <qpa/qplatformnativeinterface.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>

namespace shell {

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

} // namespace

// A compositor reports that a content update was presented, or that it was discarded: replaced by
// a later commit before any frame showed it. wlroots 0.15's headless outputs never send the
// presented report of an update taken for a frame, yet a later commit no longer discards it. So
// each time the compositor answers the frame callback of the last commit, a new commit follows,
// and the report asked for before it, neither presented nor discarded by the time the compositor
// has handled that commit, was taken for a frame: the screen shows the window.
//
// The reports come on an event queue of their own, so that Qt's queues are left as they are. Qt
// 6.4 reads the display's socket on threads of its own; whatever they read for this queue is put
// in it and wakes no one here. A thread that takes part in every read, as libwayland lets each
// queue's reader do, is woken by each and hands the reports to the main thread.
class WaylandPresentation::Connection {
public:
    Connection(wl_display* display, wl_event_queue* queue, wp_presentation* presentation, int stop)
        : display_(display), queue_(queue),
          display_on_queue_(static_cast<wl_display*>(wl_proxy_create_wrapper(display))),
          presentation_(presentation), stop_(stop)
    {
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(display_on_queue_), queue_);
        reader_ = std::thread([this] { read_reports(); });
    }

    ~Connection()
    {
        eventfd_write(stop_, 1);
        reader_.join();
        close(stop_);
        for (const auto& [number, feedback] : outstanding_)
            wp_presentation_feedback_destroy(feedback);
        for (wl_callback* callback : {frame_, handled_})
            if (callback != nullptr)
                wl_callback_destroy(callback);
        wp_presentation_destroy(presentation_);
        wl_proxy_wrapper_destroy(display_on_queue_);
        wl_display_flush(display_);
        wl_event_queue_destroy(queue_);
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
        auto* const surface_on_queue = static_cast<wl_surface*>(wl_proxy_create_wrapper(surface));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(surface_on_queue), queue_);
        {
            // Held so that no event of a new object is handled before it has its listener.
            const std::lock_guard lock(dispatching_);
            Feedback* const feedback = wp_presentation_feedback(presentation_, surface);
            wp_presentation_feedback_add_listener(feedback, &feedback_listener, this);
            superseded_ = latest_;
            latest_ = ++asked_;
            outstanding_.emplace_back(latest_, feedback);
            if (frame_ != nullptr)
                wl_callback_destroy(frame_);
            frame_ = wl_surface_frame(surface_on_queue);
            wl_callback_add_listener(frame_, &frame_listener, this);
            if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface)) >=
                WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION)
                wl_surface_damage_buffer(surface, 0, 0, 1, 1);
            else
                wl_surface_damage(surface, 0, 0, 1, 1);
            wl_surface_commit(surface);
            if (handled_ != nullptr)
                wl_callback_destroy(handled_);
            handled_ = wl_display_sync(display_on_queue_);
            wl_callback_add_listener(handled_, &handled_listener, this);
        }
        wl_proxy_wrapper_destroy(surface_on_queue);
        wl_display_flush(display_);
    }

    // On the main thread, once the compositor has answered.
    void answered()
    {
        if (!presented_ && ask_again_.exchange(false))
            ask();
    }

    // The rest runs on the reader thread, with dispatching_ held.

    void wake(bool ask_again)
    {
        if (ask_again)
            ask_again_ = true;
        QMetaObject::invokeMethod(
            &main_thread_, [this] { answered(); }, Qt::QueuedConnection);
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
        if (shown)
            presented_ = true;
        // Discarded by a later commit of Qt's, the content that commit made current is asked
        // about; those discarded by a commit of this class's own are followed by its report.
        wake(!shown && number == latest_);
    }

    void frame_done(wl_callback* frame)
    {
        wl_callback_destroy(frame);
        frame_ = nullptr;
        wake(true);
    }

    void commit_handled(wl_callback* handled)
    {
        wl_callback_destroy(handled);
        handled_ = nullptr;
        if (std::any_of(outstanding_.begin(), outstanding_.end(),
                        [this](const auto& ask) { return ask.first == superseded_; })) {
            presented_ = true;
            wake(false);
        }
    }

    void read_reports()
    {
        for (;;) {
            {
                const std::lock_guard lock(dispatching_);
                while (wl_display_prepare_read_queue(display_, queue_) != 0) {
                    if (wl_display_dispatch_queue_pending(display_, queue_) < 0)
                        return; // the connection is broken; Qt reports that
                }
            }
            pollfd watched[] = {{wl_display_get_fd(display_), POLLIN, 0}, {stop_, POLLIN, 0}};
            const bool woken = poll(watched, 2, -1) > 0;
            if (woken && watched[0].revents & POLLIN && !(watched[1].revents & POLLIN)) {
                if (wl_display_read_events(display_) < 0)
                    return;
                continue;
            }
            wl_display_cancel_read(display_);
            if (watched[1].revents & POLLIN || (woken && watched[0].revents & (POLLERR | POLLHUP)))
                return;
        }
    }

    static const wp_presentation_feedback_listener feedback_listener;
    static const wl_callback_listener frame_listener;
    static const wl_callback_listener handled_listener;

    wl_display* const display_;
    wl_event_queue* const queue_;
    wl_display* const display_on_queue_;
    wp_presentation* const presentation_;
    QPointer<QWindow> window_;
    QObject main_thread_; // receives the compositor's answers on the main thread
    std::atomic<bool> presented_ = false;
    std::atomic<bool> ask_again_ = false;
    std::mutex dispatching_;
    // Reports not answered yet, by number in the order asked.
    std::vector<std::pair<unsigned, Feedback*>> outstanding_;
    unsigned asked_ = 0;
    unsigned latest_ = 0;            // the report asked with the last commit
    unsigned superseded_ = 0;        // the one asked before it
    wl_callback* frame_ = nullptr;   // the last commit's frame callback
    wl_callback* handled_ = nullptr; // answered once the compositor has handled the last commit
    const int stop_;
    std::thread reader_;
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

    wl_event_queue* const queue = wl_display_create_queue(display);
    auto* const on_queue = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(on_queue), queue);
    wl_registry* const registry = wl_display_get_registry(on_queue);
    wl_proxy_wrapper_destroy(on_queue);
    wp_presentation* presentation = nullptr;
    wl_registry_add_listener(registry, &registry_listener, &presentation);
    const bool listed = wl_display_roundtrip_queue(display, queue) >= 0;
    wl_registry_destroy(registry);
    // Tells the reader thread to stop.
    const int stop = listed && presentation != nullptr ? eventfd(0, EFD_CLOEXEC) : -1;
    if (stop < 0) {
        if (presentation != nullptr)
            wp_presentation_destroy(presentation);
        wl_event_queue_destroy(queue);
        return nullptr;
    }
    return std::unique_ptr<WaylandPresentation>(
        new WaylandPresentation(std::make_unique<Connection>(display, queue, presentation, stop)));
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

} // namespace shell
