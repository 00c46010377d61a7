// SPDX-License-Identifier: MIT
#include "screen/x11_screen.h"

#include "screen/x11_compositor.h"
#include "screen/x11_setup.h"

#include <QAbstractNativeEventFilter>
#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QExposeEvent>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <qpa/qplatformwindow.h>
#include <utility>
#include <xcb/damage.h>
#include <xcb/sync.h>
#include <xcb/xcb.h>

namespace screen {

namespace {

struct Free {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;

struct Atoms {
    xcb_atom_t skip_close_animation;
    xcb_atom_t frame_drawn;
    xcb_atom_t frame_timings;
    xcb_atom_t protocols;
    xcb_atom_t sync_request;
    xcb_atom_t sync_request_counter;
};

const Atoms& atoms(xcb_connection_t* connection)
{
    static const Atoms interned = [connection] {
        const auto found =
            intern_atoms(connection, {"_KDE_NET_WM_SKIP_CLOSE_ANIMATION", "_NET_WM_FRAME_DRAWN",
                                      "_NET_WM_FRAME_TIMINGS", "WM_PROTOCOLS",
                                      "_NET_WM_SYNC_REQUEST", "_NET_WM_SYNC_REQUEST_COUNTER"});
        return Atoms{found[0], found[1], found[2], found[3], found[4], found[5]};
    }();
    return interned;
}

// Whether the server has the DAMAGE extension, and the SYNC one below, each set up for this
// connection once.
bool damage_present(xcb_connection_t* connection)
{
    static const bool present =
        set_up_extension(connection, xcb_damage_id, [](xcb_connection_t* c) {
            return xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION)
                .sequence;
        });
    return present;
}

bool sync_present(xcb_connection_t* connection)
{
    static const bool present = set_up_extension(connection, xcb_sync_id, [](xcb_connection_t* c) {
        return xcb_sync_initialize(c, XCB_SYNC_MAJOR_VERSION, XCB_SYNC_MINOR_VERSION).sequence;
    });
    return present;
}

// Qt gives each of its top-level windows the same events, and selecting more on a window
// replaces this client's choice: Qt's is read from the first window, once, and kept.
std::uint32_t qt_window_events(xcb_connection_t* connection, xcb_window_t window)
{
    static const std::uint32_t events = [connection, window] {
        const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, window), nullptr));
        return attributes ? attributes->your_event_mask : 0;
    }();
    return events;
}

xcb_sync_int64_t sync_value(std::uint64_t value)
{
    return {std::int32_t(value >> 32), std::uint32_t(value)};
}

std::uint64_t message_value(std::uint32_t low, std::uint32_t high)
{
    return std::uint64_t(high) << 32 | low;
}

// How long a window manager may take to uncover the rest of a new window once part of it is
// shown: under load, openbox maps a window below another and raises it some milliseconds later.
constexpr std::chrono::milliseconds rest_of_window_bound{50};

// The part of the window that an expose event shows. Qt has deprecated the accessor for painting
// code, which gets the region with the paint event; this code paints nothing.
QRegion exposed_region(const QExposeEvent& event)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return event.region();
    QT_WARNING_POP
}

// The X server shows a window once it is viewable, and then only what no other window covers.
// Qt takes the window's own MapNotify for an expose of all of it and paints then, maybe while the
// frame a window manager put it in is still unmapped, when nothing reaches the screen. The
// server's own Expose events name each part of the window as it becomes visible: once the frame
// is mapped, and again as windows that covered part of it move away (a busy window manager may
// raise a new window some time after mapping it). Qt paints each part as it is delivered. What
// is still covered a while after the first part was shown stays so, under a window the user keeps
// above it, and waiting longer would show no more of it. A window covered whole gets no expose at
// all; the server tells of it with a VisibilityNotify, and it is given the same while.
class ServerExposure final : public QObject, public QAbstractNativeEventFilter {
public:
    ServerExposure(QWidget& window, xcb_connection_t* connection)
        : window_(&window), id_(xcb_window_t(window.winId()))
    {
        const std::uint32_t events =
            qt_window_events(connection, id_) | XCB_EVENT_MASK_VISIBILITY_CHANGE;
        xcb_change_window_attributes(connection, id_, XCB_CW_EVENT_MASK, &events);
        QCoreApplication::instance()->installNativeEventFilter(this);
        window.windowHandle()->installEventFilter(this);
        rest_bound_.setSingleShot(true);
        rest_bound_.setTimerType(Qt::PreciseTimer);
        rest_bound_.setInterval(rest_of_window_bound);
    }

    // The server has exposed every part of the window within the screen, or some part of it and
    // the rest has had its time, and what it exposed is painted.
    bool painted() const
    {
        return painted_whole_ ||
               ((!exposed_.isEmpty() || covered_whole_) && !rest_bound_.isActive());
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // Qt makes an expose of the whole window of it, at once or after a configure it awaits.
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
            static_cast<const xcb_map_notify_event_t*>(message)->window == id_)
            ++exposes_of_qt_;
        if ((event->response_type & 0x7f) == XCB_VISIBILITY_NOTIFY) {
            const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(message);
            if (visibility->window != id_)
                return false;
            covered_whole_ = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
            if (covered_whole_ && exposed_.isEmpty() && !rest_bound_.isActive())
                rest_bound_.start();
            return true;
        }
        return false;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Expose || !window_)
            return false;
        const QRegion region = exposed_region(*static_cast<QExposeEvent*>(event));
        const QRect whole = window_->rect();
        if (exposes_of_qt_ > 0 && region.contains(whole)) {
            --exposes_of_qt_;
            return false;
        }
        if (exposed_.isEmpty() && !rest_bound_.isActive())
            rest_bound_.start();
        exposed_ += region;
        const QRect screen = window_->screen()->virtualGeometry();
        const QRect on_screen = whole & screen.translated(-window_->geometry().topLeft());
        painted_whole_ = QRegion(on_screen).subtracted(exposed_).isEmpty();
        return false;
    }

private:
    QPointer<QWidget> window_;
    xcb_window_t id_;
    int exposes_of_qt_ = 0;
    QRegion exposed_;
    bool painted_whole_ = false;
    bool covered_whole_ = false;
    QTimer rest_bound_;
};

// Answers the window manager's _NET_WM_SYNC_REQUEST for a window, which a compositing manager may
// send with a new window's first configure and show nothing of the window until it is answered.
// Qt answers only after a paint that follows both the request and a configure, which a new window
// may never get. With the extended counter that GNOME's compositor speaks, a frame being drawn
// keeps the counter odd and nothing of it is shown; once the counter is even, the compositor shows
// the frame and then names the counter's value in a _NET_WM_FRAME_DRAWN message. Both counters
// must be on the window before it is mapped, when nothing tells yet which way the compositor
// speaks; one that speaks neither leaves them alone. Lives as long as its window, whose counters
// it keeps.
class SyncCounters final : public QObject, public QAbstractNativeEventFilter {
public:
    SyncCounters(QWidget& window, xcb_connection_t* connection)
        : QObject(&window), connection_(connection), window_(xcb_window_t(window.winId())),
          basic_(xcb_generate_id(connection)), extended_(xcb_generate_id(connection))
    {
        xcb_sync_create_counter(connection, basic_, sync_value(0));
        // Odd from the start: the compositor shows nothing of the window before its first frame.
        xcb_sync_create_counter(connection, extended_, sync_value(extended_value_));
        const std::uint32_t counters[] = {basic_, extended_};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window_,
                            atoms(connection).sync_request_counter, XCB_ATOM_CARDINAL, 32,
                            std::size(counters), counters);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~SyncCounters() override
    {
        xcb_sync_destroy_counter(connection_, basic_);
        xcb_sync_destroy_counter(connection_, extended_);
    }

    // The window is drawn: answers what was asked, and returns the value that a compositor that
    // speaks the extended counter names once it shows the frame. The caller sends the answers
    // with the drawing.
    std::uint64_t drawn()
    {
        drawn_ = true;
        if (basic_requested_)
            set(basic_, *basic_requested_);
        set_extended(std::max(extended_value_ + 1, extended_requested_));
        return extended_value_;
    }

    // Whether the compositor has shown that it speaks the extended counter, by asking for it or
    // by naming a frame of it.
    bool frames_named() const { return frames_named_; }

    // A frame that changes nothing: returns the value that the compositor names once it shows it.
    std::uint64_t drawn_again()
    {
        set_extended(extended_value_ + 2);
        xcb_flush(connection_);
        return extended_value_;
    }

    bool frame_shown(std::uint64_t value) const { return frame_shown_ >= value; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->window != window_ || client->format != 32)
            return false;
        const Atoms& names = atoms(connection_);
        const std::uint32_t* data = client->data.data32;
        if (client->type == names.frame_drawn) {
            frames_named_ = true;
            frame_shown_ = std::max(frame_shown_, message_value(data[0], data[1]));
            return true;
        }
        if (client->type == names.frame_timings)
            return true;
        if (client->type != names.protocols || data[0] != names.sync_request)
            return false;
        // The window keeps its size, so once drawn it is drawn as any configure asks.
        const std::uint64_t value = message_value(data[2], data[3]);
        if (data[4] != 0) {
            frames_named_ = true;
            extended_requested_ = std::max(extended_requested_, value);
            if (drawn_)
                set_extended(extended_requested_);
        } else {
            basic_requested_ = value;
            if (drawn_)
                set(basic_, value);
        }
        xcb_flush(connection_);
        return false; // Qt takes the request's time from it
    }

private:
    void set(xcb_sync_counter_t counter, std::uint64_t value)
    {
        xcb_sync_set_counter(connection_, counter, sync_value(value));
    }

    // Sets the extended counter to the even value at or above `value`.
    void set_extended(std::uint64_t value)
    {
        extended_value_ = value + value % 2;
        set(extended_, extended_value_);
    }

    xcb_connection_t* connection_;
    xcb_window_t window_;
    xcb_sync_counter_t basic_;
    xcb_sync_counter_t extended_;
    std::optional<std::uint64_t> basic_requested_;
    std::uint64_t extended_value_ = 1;
    std::uint64_t extended_requested_ = 0;
    std::uint64_t frame_shown_ = 0;
    bool drawn_ = false;
    bool frames_named_ = false;
};

// Other X11 compositors say nothing of their frames. What they draw goes to the root window, and
// the DAMAGE extension reports every change of its pixels, whoever made it. A frame that was on its
// way when the window was drawn may cover the window's place without the window, or with part of
// it; so once a first frame has covered it, the window is drawn again, whole, and it is shown once
// frames after that have covered it all: a redraw of a neighbour that covers part of it does not
// count. A compositor that has nothing new to show may draw none, and after a while the first
// frame is taken for the one that showed it. The place is read at every look: a window manager may
// move a window after mapping it.
//
// Some of them animate a new window in, KWin's effects for one, over a fifth of a second, and
// offer no way to leave it out: what shows of the window meanwhile is faint and scaled. Until a
// window has shown whether the compositor animates, each new one is held back, its background
// alone drawn, until the compositor has drawn nothing over its place for a while; its content is
// then drawn in place of the drawing again. Frames that went on drawing over it meanwhile tell
// that the compositor animates.
//
// Time for a compositor to draw what it still owes: KWin, short of CPU, has been seen to take more
// than 50 ms for the frame after a window's first, which was still without it.
constexpr std::chrono::milliseconds quiet_frames{150};
// Time without a frame over a held-back window after which the compositor is taken to have ended
// any animation of it: KWin, short of CPU, draws its animations' frames some 40 ms apart.
constexpr std::chrono::milliseconds animation_rest{100};
// Frames over a held-back window after the first that covered it, and how long they went on, that
// tell an animation: a fifth of a second of one has several; a compositor that shows a window at
// once draws one or two more, a neighbour's redraw now and then another.
constexpr int animation_frames = 3;
constexpr std::chrono::milliseconds animation_span{100};

// Sends the window's pixels once more, whole, in one request. A repaint would leave out an opaque
// child that needs no painting, such as a label, and a compositor redraws only what changed.
void send_whole(QWidget& window)
{
    window.backingStore()->flush(QRegion(window.rect()), window.windowHandle());
}

// Holds back what a window shows but its background, under a child of its own that fills it with
// the window's background colour, until reveal().
class ContentCover {
public:
    explicit ContentCover(QWidget& window) : cover_(new QWidget(&window))
    {
        cover_->setAutoFillBackground(true);
        cover_->setGeometry(window.rect());
        cover_->raise();
    }

    // Paints the window's content at once, and sends it to the display with the next flush.
    void reveal()
    {
        QWidget* const window = cover_ ? cover_->parentWidget() : nullptr;
        delete cover_;
        if (window)
            window->repaint();
    }

private:
    QPointer<QWidget> cover_;
};

class CompositedFrames final : public QAbstractNativeEventFilter {
public:
    // `window` is held back under `cover`, if given, and `learner` told what the frames over it
    // showed.
    CompositedFrames(xcb_connection_t* connection, const xcb_screen_t& screen, QWidget& window,
                     X11Compositor& learner, std::optional<ContentCover> cover)
        : connection_(connection), window_(&window),
          screen_(0, 0, screen.width_in_pixels, screen.height_in_pixels), learner_(learner),
          cover_(std::move(cover))
    {
        nothing_new_.setSingleShot(true);
        nothing_new_.setTimerType(Qt::PreciseTimer);
        nothing_new_.setInterval(quiet_frames);
        at_rest_.setSingleShot(true);
        at_rest_.setTimerType(Qt::PreciseTimer);
        at_rest_.setInterval(animation_rest);
        // Made only now, so that every change it reports came after the window was drawn.
        damage_ = xcb_generate_id(connection);
        counted_from_ = xcb_damage_create(connection, damage_, screen.root,
                                          XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES)
                            .sequence +
                        1; // the object's first report, of the whole screen, answers its creation
        QCoreApplication::instance()->installNativeEventFilter(this);
        // A compositor quick enough may have shown the window before this object was made, and
        // then has nothing more to draw: a first drawing after it makes sure of a frame to see.
        send_whole(window);
        xcb_flush(connection);
    }

    ~CompositedFrames() override
    {
        // A wait given up on leaves the window as it would have been.
        if (cover_)
            cover_->reveal();
        xcb_damage_destroy(connection_, damage_);
        xcb_flush(connection_);
    }

    bool shown()
    {
        if (!window_)
            return true;
        // In the display's own pixels: at a scale of 2, the logical place times 2 can be a pixel
        // off the window, and no frame would ever cover it.
        place_ = window_->windowHandle()->handle()->geometry() & screen_;
        const bool covered = QRegion(place_).subtracted(changed_).isEmpty();
        if (drawn_again_)
            return covered || !nothing_new_.isActive();
        if (!covered)
            return false;
        if (cover_) {
            if (!std::exchange(resting_, true)) {
                first_frame_ = last_frame_;
                at_rest_.start();
                return false;
            }
            if (at_rest_.isActive())
                return false;
            learner_.learn_animates_new_windows(
                frames_over_ >= animation_frames &&
                std::chrono::milliseconds(last_frame_over_ - first_frame_) >= animation_span);
        }
        drawn_again_ = true;
        nothing_new_.start();
        count_from_now();
        if (cover_)
            std::exchange(cover_, std::nullopt)->reveal();
        send_whole(*window_);
        xcb_flush(connection_);
        return false;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const xcb_query_extension_reply_t* damage =
            xcb_get_extension_data(connection_, &xcb_damage_id);
        if ((event->response_type & 0x7f) != damage->first_event + XCB_DAMAGE_NOTIFY)
            return false;
        const auto* report = static_cast<const xcb_damage_notify_event_t*>(message);
        if (report->damage != damage_)
            return false;
        if (event->full_sequence < counted_from_)
            return true;
        const QRect area(report->area.x, report->area.y, report->area.width, report->area.height);
        changed_ += area;
        // One frame may be reported in several rectangles, all with its time.
        if (cover_ && resting_ && area.intersects(place_)) {
            at_rest_.start();
            if (report->timestamp != last_frame_)
                ++frames_over_;
            last_frame_over_ = report->timestamp;
        }
        last_frame_ = report->timestamp;
        return true;
    }

private:
    // Reports of changes the server makes after this request and the drawing that follows it are
    // counted: a quick compositor may draw before a request sent after it.
    void count_from_now()
    {
        const unsigned marker = xcb_get_input_focus(connection_).sequence;
        xcb_discard_reply(connection_, marker);
        counted_from_ = marker + 1;
        changed_ = QRegion();
    }

    xcb_connection_t* connection_;
    QPointer<QWidget> window_;
    QRect screen_;
    X11Compositor& learner_;
    std::optional<ContentCover> cover_;
    QRect place_;
    xcb_damage_damage_t damage_;
    unsigned counted_from_;
    QRegion changed_;
    // Held back: a first frame has covered the window, and frames over it are awaited to end.
    bool resting_ = false;
    int frames_over_ = 0;
    // Server times, in milliseconds: of the latest change reported, of the first frame that
    // covered the held-back window and of the latest frame over it.
    xcb_timestamp_t last_frame_ = XCB_CURRENT_TIME;
    xcb_timestamp_t first_frame_ = XCB_CURRENT_TIME;
    xcb_timestamp_t last_frame_over_ = XCB_CURRENT_TIME;
    bool drawn_again_ = false;
    // Their ends also wake the wait for the window.
    QTimer nothing_new_;
    QTimer at_rest_;
};

// Shows a window on an X11 screen, the way the compositor that draws it takes, if one does: the
// compositor's state is read as the window is made and as it is drawn, so that the answers are
// for this window. The root's _NET_SUPPORTED may not tell the frames' way: a window manager that
// is replaced may delete it after its successor set it; what the compositor says to the window
// does.
class X11Screen final : public ScreenReport {
public:
    X11Screen(xcb_connection_t* connection, const xcb_screen_t& screen, X11Compositor& compositor)
        : connection_(connection), screen_(screen), compositor_(compositor)
    {
    }

    void about_to_show(QWidget& window) override
    {
        exposure_.emplace(window, connection_);
        // Where nothing composites, nothing waits for the counters.
        if (compositor_.composites() && sync_present(connection_))
            counters_ = new SyncCounters(window, connection_);
        // Before the window is first painted, so that no frame of an animation shows its content.
        if (compositor_.composites() && !compositor_.frames_announced() &&
            compositor_.animates_new_windows() != false && damage_present(connection_))
            cover_.emplace(window);
    }

    bool viewable() override { return exposure_->painted(); }

    void drawn(QWidget& window) override
    {
        composited_ = compositor_.composites();
        frames_announced_ = compositor_.frames_announced();
        // Only the root's damage tells when an animation of the window has ended.
        if (cover_ && (!composited_ || frames_named()))
            std::exchange(cover_, std::nullopt)->reveal();
        if (counters_)
            awaited_frame_ = counters_->drawn();
        if (!composited_)
            return;
        // KWin's effects would go on showing the closed window, and the password in it, for the
        // length of their close animation; KWin reads the property whenever it changes.
        const std::uint32_t skip = 1;
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()),
                            atoms(connection_).skip_close_animation, XCB_ATOM_CARDINAL, 32, 1,
                            &skip);
        if (!damage_present(connection_))
            return;
        // KWin keeps a window that does not take the focus below the active one, where nothing of
        // it would be seen; the program whose window is active may put it on top.
        window.raise();
        if (!frames_named())
            frames_.emplace(connection_, screen_, window, compositor_,
                            std::exchange(cover_, std::nullopt));
    }

    bool shown() override
    {
        if (!composited_)
            return true;
        if (!frames_named())
            return !frames_ || frames_->shown();
        if (!counters_->frame_shown(*awaited_frame_))
            return false;
        // GNOME's compositor fades a new normal window in from nothing: the first frame it
        // reports may show nothing of it yet, the next one does.
        if (std::exchange(frame_drawn_again_, true))
            return true;
        awaited_frame_ = counters_->drawn_again();
        return false;
    }

private:
    // Whether the compositor names the frames that show the window.
    bool frames_named() const
    {
        return counters_ && (frames_announced_ || counters_->frames_named());
    }

    xcb_connection_t* connection_;
    const xcb_screen_t& screen_;
    X11Compositor& compositor_;
    bool composited_ = false;
    bool frames_announced_ = false;
    std::optional<ContentCover> cover_;
    std::optional<ServerExposure> exposure_;
    QPointer<SyncCounters> counters_;
    std::optional<std::uint64_t> awaited_frame_;
    bool frame_drawn_again_ = false;
    std::optional<CompositedFrames> frames_;
};

} // namespace

std::unique_ptr<ScreenReport> x11_screen_report(xcb_connection_t* connection)
{
    X11Compositor& compositor = X11Compositor::of(connection);
    return std::make_unique<X11Screen>(connection, compositor.screen(), compositor);
}

} // namespace screen
