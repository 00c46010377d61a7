// SPDX-License-Identifier: MIT
// Showing a window on a real X server, under a window manager or a compositing manager of the
// test's own that shows a window later than a plain X server would: a timer started before the
// screen shows the window would count time the window was never seen.
#include "look/look.h"
#include "screen/show.h"
#include "shell/desktop_session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace {

using namespace std::chrono_literals;

template <typename T> struct Freed {
    void operator()(T* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, Freed<T>>;

// Long beside the time Qt takes to map and paint a window, short beside the wait's bound of 1 s.
constexpr auto frame_delay = 200ms;
// Short beside the 50 ms the wait gives a window manager to uncover the rest of a window that it
// has shown in part.
constexpr auto cover_delay = 20ms;
// Longer than the three frames at 60 Hz that a compositor might be thought to need for its next
// frame, short beside the wait's bound of 1 s.
constexpr auto late_redraw = 100ms;
// A frame at 60 Hz.
constexpr auto frame_time = 16ms;

// A window manager of the test's own: manages each window mapped on the root as `manage` says,
// and does as asked with every configure request it redirects.
class TestWindowManager : public QObject {
public:
    TestWindowManager()
        : connection_(xcb_connect(nullptr, nullptr)),
          root_(xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root),
          events_(xcb_get_file_descriptor(connection_), QSocketNotifier::Read)
    {
        const std::uint32_t mask =
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        const Reply<xcb_generic_error_t> refused(xcb_request_check(
            connection_,
            xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &mask)));
        managing_ = !refused;
        connect(&events_, &QSocketNotifier::activated, this, &TestWindowManager::handle_events);
    }
    ~TestWindowManager() override { xcb_disconnect(connection_); }

    bool managing() const { return managing_; }
    // Whether the screen can show all of the window by now.
    bool shows_whole() const { return shows_whole_; }

protected:
    virtual void manage(xcb_window_t window) = 0;

    // Makes a window on the root, above `window`, over its place from row `top` down.
    xcb_window_t new_window_over(xcb_window_t window, int top)
    {
        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
        const xcb_window_t made = xcb_generate_id(connection_);
        const std::uint32_t unmanaged = 1;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, made, root_, geometry->x,
                          std::int16_t(geometry->y + top), geometry->width,
                          std::uint16_t(geometry->height - top), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &unmanaged);
        return made;
    }

    // Does `change`, which lets the screen show the window whole, after `delay`.
    void after(std::chrono::milliseconds delay, std::function<void()> change)
    {
        QTimer::singleShot(delay, this, [this, change] {
            change();
            // Only once the server has done it.
            std::free(
                xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
            shows_whole_ = true;
        });
    }

    xcb_connection_t* connection_;

private:
    void handle_events()
    {
        while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
            switch (event->response_type & 0x7f) {
            case XCB_MAP_REQUEST:
                manage(reinterpret_cast<const xcb_map_request_event_t*>(event.get())->window);
                break;
            case XCB_CONFIGURE_REQUEST:
                configure(*reinterpret_cast<const xcb_configure_request_event_t*>(event.get()));
                break;
            }
        }
        xcb_flush(connection_);
    }

    void configure(const xcb_configure_request_event_t& request)
    {
        std::uint32_t values[7];
        int count = 0;
        const auto add = [&](std::uint16_t flag, std::uint32_t value) {
            if (request.value_mask & flag)
                values[count++] = value;
        };
        add(XCB_CONFIG_WINDOW_X, std::uint32_t(request.x));
        add(XCB_CONFIG_WINDOW_Y, std::uint32_t(request.y));
        add(XCB_CONFIG_WINDOW_WIDTH, request.width);
        add(XCB_CONFIG_WINDOW_HEIGHT, request.height);
        add(XCB_CONFIG_WINDOW_BORDER_WIDTH, request.border_width);
        add(XCB_CONFIG_WINDOW_SIBLING, request.sibling);
        add(XCB_CONFIG_WINDOW_STACK_MODE, request.stack_mode);
        xcb_configure_window(connection_, request.window, request.value_mask, values);
    }

    xcb_window_t root_;
    QSocketNotifier events_;
    bool managing_ = false;
    bool shows_whole_ = false;
};

// Reparents each window into a frame of its own, maps the window at once and the frame after
// `frame_delay`.
class LateFrames final : public TestWindowManager {
private:
    void manage(xcb_window_t window) override
    {
        const xcb_window_t frame = new_window_over(window, 0);
        xcb_reparent_window(connection_, window, frame, 0, 0);
        xcb_map_window(connection_, window);
        after(frame_delay, [this, frame] { xcb_map_window(connection_, frame); });
    }
};

// Maps each window at once under another window that covers all of it from row `top` down, as a
// busy window manager may map a new window below the active one until it raises it, and takes the
// other window away after `cover_delay`, or never.
class Covered final : public TestWindowManager {
public:
    Covered(bool for_good, int top) : for_good_(for_good), top_(top) {}

private:
    void manage(xcb_window_t window) override
    {
        const xcb_window_t cover = new_window_over(window, top_);
        xcb_map_window(connection_, cover);
        xcb_map_window(connection_, window);
        if (!for_good_)
            after(cover_delay, [this, cover] { xcb_destroy_window(connection_, cover); });
    }

    bool for_good_;
    int top_;
};

// Maps each window with all but its left 100 columns beyond the screen's right edge, where the
// server never exposes it.
class PartlyOffTheScreen final : public TestWindowManager {
private:
    void manage(xcb_window_t window) override
    {
        const std::uint32_t left =
            xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->width_in_pixels - 100;
        xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_X, &left);
        xcb_map_window(connection_, window);
    }
};

// Shows each window mapped on the root `frame_delay` after it is mapped, with a first frame over
// the place it had then that shows none of it yet, and from then on redraws only what the window
// changed, `redraw_delay` after the change, as KWin does; where given an `animation`, it also
// draws the whole window at every frame for that long after the first, as KWin's effects draw one
// growing and fading in. Notes whether the window held `watched` colour at the first frame and
// during the animation.
class RedrawsWhatChanged final : public QObject {
public:
    explicit RedrawsWhatChanged(std::chrono::milliseconds redraw_delay = 0ms,
                                std::chrono::milliseconds animation = 0ms,
                                std::uint32_t watched = 0)
        : redraw_delay_(redraw_delay), animation_(animation), watched_(watched),
          connection_(xcb_connect(nullptr, nullptr)),
          screen_(*xcb_setup_roots_iterator(xcb_get_setup(connection_)).data),
          events_(xcb_get_file_descriptor(connection_), QSocketNotifier::Read)
    {
        std::free(xcb_damage_query_version_reply(
            connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
        std::free(xcb_composite_query_version_reply(
            connection_, xcb_composite_query_version(connection_, 0, 4), nullptr));
        // Fails where another compositing manager draws the screen.
        const Reply<xcb_generic_error_t> refused(xcb_request_check(
            connection_, xcb_composite_redirect_subwindows_checked(connection_, screen_.root,
                                                                   XCB_COMPOSITE_REDIRECT_MANUAL)));
        composing_ = !refused;
        claim_compositor_selection();
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, screen_.root, XCB_CW_EVENT_MASK, &mask);
        const std::uint32_t gc_values[] = {screen_.black_pixel,
                                           XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS};
        xcb_create_gc(connection_, gc_, screen_.root, XCB_GC_FOREGROUND | XCB_GC_SUBWINDOW_MODE,
                      gc_values);
        xcb_flush(connection_);
        connect(&events_, &QSocketNotifier::activated, this, &RedrawsWhatChanged::handle_events);
    }
    ~RedrawsWhatChanged() override { xcb_disconnect(connection_); }

    bool composing() const { return composing_; }
    // Of the window mapped last.
    bool watched_while_animating() const { return watched_while_animating_; }
    bool watched_at_first_frame() const { return watched_at_first_frame_; }

    // What the screen shows at `point`, as 0xRRGGBB.
    std::uint32_t screen_pixel(QPoint point)
    {
        const Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_.root,
                          std::int16_t(point.x()), std::int16_t(point.y()), 1, 1, ~0u),
            nullptr));
        std::uint32_t pixel = 0;
        if (image && xcb_get_image_data_length(image.get()) >= int(sizeof pixel))
            std::memcpy(&pixel, xcb_get_image_data(image.get()), sizeof pixel);
        return pixel & 0xffffff;
    }

private:
    // Programs ask whether a compositing manager runs by the owner of this selection.
    void claim_compositor_selection()
    {
        const char name[] = "_NET_WM_CM_S0";
        const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr));
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, owner_, screen_.root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(connection_, owner_, atom->atom, XCB_CURRENT_TIME);
    }

    void handle_events()
    {
        const std::uint8_t damage_notify =
            xcb_get_extension_data(connection_, &xcb_damage_id)->first_event + XCB_DAMAGE_NOTIFY;
        while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY)
                follow(reinterpret_cast<const xcb_map_notify_event_t*>(event.get())->window);
            else if (type == damage_notify)
                redraw(*reinterpret_cast<const xcb_damage_notify_event_t*>(event.get()));
        }
        xcb_flush(connection_);
    }

    void follow(xcb_window_t window)
    {
        if (window == owner_)
            return;
        const Reply<xcb_get_geometry_reply_t> place(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
        if (!place)
            return;
        xcb_damage_create(connection_, xcb_generate_id(connection_), window,
                          XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        const xcb_rectangle_t frame{place->x, place->y, place->width, place->height};
        watched_while_animating_ = false;
        QTimer::singleShot(frame_delay, this, [this, window, frame] {
            watched_at_first_frame_ = shows_watched(window, frame);
            xcb_poly_fill_rectangle(connection_, screen_.root, gc_, 1, &frame);
            xcb_flush(connection_);
            shown_ = window;
            animate(window, frame, animation_);
        });
    }

    // One frame of the animation, and the rest of it a frame's time later.
    void animate(xcb_window_t window, xcb_rectangle_t frame, std::chrono::milliseconds left)
    {
        if (left <= 0ms || window != shown_)
            return;
        watched_while_animating_ = watched_while_animating_ || shows_watched(window, frame);
        xcb_copy_area(connection_, window, screen_.root, gc_, 0, 0, frame.x, frame.y, frame.width,
                      frame.height);
        xcb_flush(connection_);
        QTimer::singleShot(frame_time, this, [this, window, frame, left] {
            animate(window, frame, left - frame_time);
        });
    }

    bool shows_watched(xcb_window_t window, xcb_rectangle_t frame)
    {
        const Reply<xcb_get_image_reply_t> image(
            xcb_get_image_reply(connection_,
                                xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                              frame.width, frame.height, ~0u),
                                nullptr));
        if (!image)
            return false;
        const auto* pixels =
            reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
        const int count = xcb_get_image_data_length(image.get()) / int(sizeof *pixels);
        return std::any_of(pixels, pixels + count,
                           [this](std::uint32_t pixel) { return (pixel & 0xffffff) == watched_; });
    }

    void redraw(const xcb_damage_notify_event_t& change)
    {
        if (change.drawable != shown_)
            return;
        QTimer::singleShot(redraw_delay_, this, [this, change] {
            xcb_copy_area(connection_, change.drawable, screen_.root, gc_, change.area.x,
                          change.area.y, std::int16_t(change.geometry.x + change.area.x),
                          std::int16_t(change.geometry.y + change.area.y), change.area.width,
                          change.area.height);
            xcb_flush(connection_);
        });
    }

    std::chrono::milliseconds redraw_delay_;
    std::chrono::milliseconds animation_;
    std::uint32_t watched_;
    bool watched_while_animating_ = false;
    bool watched_at_first_frame_ = false;
    xcb_connection_t* connection_;
    const xcb_screen_t& screen_;
    QSocketNotifier events_;
    xcb_window_t owner_ = xcb_generate_id(connection_);
    xcb_gcontext_t gc_ = xcb_generate_id(connection_);
    xcb_window_t shown_ = XCB_NONE;
    bool composing_ = false;
};

// A red window with a blue label in its middle, not yet shown.
struct LabelledWindow {
    LabelledWindow()
        : label(look::make_label(QStringLiteral("label"), Qt::green, Qt::blue, look::consolas(12),
                                 &window))
    {
        window.resize(360, 140);
        look::set_background(window, Qt::red);
        look::centre(window, label);
    }

    QWidget window;
    QLabel* label;
};
constexpr std::uint32_t label_colour = 0x0000ff;

using MakeWindowManager = std::unique_ptr<TestWindowManager> (*)();

std::unique_ptr<TestWindowManager> late_frames()
{
    return std::make_unique<LateFrames>();
}

std::unique_ptr<TestWindowManager> covered_for_a_moment()
{
    return std::make_unique<Covered>(false, 20);
}

std::unique_ptr<TestWindowManager> covered_for_good()
{
    return std::make_unique<Covered>(true, 20);
}

std::unique_ptr<TestWindowManager> covered_whole_for_a_moment()
{
    return std::make_unique<Covered>(false, 0);
}

std::unique_ptr<TestWindowManager> covered_whole_for_good()
{
    return std::make_unique<Covered>(true, 0);
}

std::unique_ptr<TestWindowManager> partly_off_the_screen()
{
    return std::make_unique<PartlyOffTheScreen>();
}

class ShowX11Test : public QObject {
    Q_OBJECT

private slots:
    // Only what is viewable and no other window covers reaches the screen.
    void a_window_is_drawn_once_the_screen_can_show_it_whole_data()
    {
        QTest::addColumn<MakeWindowManager>("make_window_manager");
        QTest::newRow("its_frame_mapped_late") << &late_frames;
        QTest::newRow("covered_for_a_moment") << &covered_for_a_moment;
        QTest::newRow("covered_whole_for_a_moment") << &covered_whole_for_a_moment;
    }

    void a_window_is_drawn_once_the_screen_can_show_it_whole()
    {
        QFETCH(MakeWindowManager, make_window_manager);
        const auto window_manager = make_window_manager();
        QVERIFY2(window_manager->managing(), "another window manager runs on this display");
        QWidget window;
        window.resize(420, 260);
        screen::show_until_on_screen(window);
        QVERIFY(window.isVisible());
        QVERIFY(window_manager->shows_whole());
    }

    // What stays covered, or lies beyond the screen, is never shown: what was is all there is.
    void a_window_never_shown_whole_is_drawn_without_waiting_data()
    {
        QTest::addColumn<MakeWindowManager>("make_window_manager");
        QTest::newRow("covered_for_good") << &covered_for_good;
        QTest::newRow("covered_whole_for_good") << &covered_whole_for_good;
        QTest::newRow("partly_off_the_screen") << &partly_off_the_screen;
    }

    void a_window_never_shown_whole_is_drawn_without_waiting()
    {
        QFETCH(MakeWindowManager, make_window_manager);
        const auto window_manager = make_window_manager();
        QVERIFY2(window_manager->managing(), "another window manager runs on this display");
        QWidget window;
        window.resize(420, 260);
        QElapsedTimer taken;
        taken.start();
        screen::show_until_on_screen(window);
        QVERIFY(window.isVisible());
        // Far below the wait's bound of 1 s, which it would wait out for a window never shown.
        QCOMPARE_LT(taken.elapsed(), 500);
    }

    // A frame on its way may show the window's place without the window; what the window draws
    // after it must reach the screen whole, its opaque label too, even where the compositor is
    // short of CPU and takes a while for its next frame.
    void a_compositor_shows_the_window_whole_data()
    {
        QTest::addColumn<std::chrono::milliseconds>("redraw_delay");
        QTest::newRow("next_frame_at_once") << 0ms;
        QTest::newRow("next_frame_late") << late_redraw;
    }

    void a_compositor_shows_the_window_whole()
    {
        QFETCH(std::chrono::milliseconds, redraw_delay);
        RedrawsWhatChanged compositor(redraw_delay);
        QVERIFY2(compositor.composing(), "another compositing manager runs on this display");
        QWidget window;
        window.resize(360, 140);
        look::set_background(window, Qt::red);
        QLabel* label = look::make_label(QStringLiteral("label"), Qt::green, Qt::blue,
                                         look::consolas(12), &window);
        look::centre(window, label);
        screen::show_until_on_screen(window);
        QVERIFY(window.isVisible());
        const QPoint origin = window.geometry().topLeft();
        QCOMPARE(compositor.screen_pixel(origin + QPoint(1, 1)), 0xff0000u);
        QCOMPARE(compositor.screen_pixel(origin + label->geometry().topLeft() + QPoint(1, 1)),
                 0x0000ffu);
    }

    // A compositor that animates a window in shows it faint and scaled meanwhile: what the window
    // holds, but its background, must not be on the screen until the animation has ended, for
    // the window shown first and for the next, and must be on it after.
    void a_window_animated_in_shows_its_content_after_the_animation()
    {
        constexpr auto animation = 150ms;
        RedrawsWhatChanged compositor(0ms, animation, label_colour);
        QVERIFY2(compositor.composing(), "another compositing manager runs on this display");
        for (int shown = 0; shown < 2; ++shown) {
            LabelledWindow shown_window;
            QElapsedTimer taken;
            taken.start();
            screen::show_until_on_screen(shown_window.window);
            QVERIFY(shown_window.window.isVisible());
            QVERIFY2(!compositor.watched_while_animating(), "the label drawn during the animation");
            // Its first frame, the animation and a while without frames, but not the wait's bound
            // of 1 s, which it would wait out if it missed the frame that shows the label.
            QCOMPARE_LT(taken.elapsed(), 900);
            const QPoint origin = shown_window.window.geometry().topLeft();
            QCOMPARE(compositor.screen_pixel(origin + shown_window.label->geometry().topLeft() +
                                             QPoint(1, 1)),
                     label_colour);
        }
    }

    // Where the compositor showed the first window without an animation, the next is drawn whole
    // at once, not held back until the compositor has been still for a while.
    void a_compositor_seen_not_to_animate_gets_windows_whole_at_once()
    {
        RedrawsWhatChanged compositor(0ms, 0ms, label_colour);
        QVERIFY2(compositor.composing(), "another compositing manager runs on this display");
        for (int shown = 0; shown < 2; ++shown) {
            LabelledWindow shown_window;
            screen::show_until_on_screen(shown_window.window);
            QVERIFY(shown_window.window.isVisible());
            QCOMPARE(compositor.watched_at_first_frame(), shown == 1);
        }
    }

    // What a compositor showed tells nothing of the one that takes over from it: one that
    // animates, after one that did not, gets its first window held back all the same.
    void a_compositor_that_takes_over_is_watched_anew()
    {
        const auto show_window = [](RedrawsWhatChanged& compositor) {
            QVERIFY2(compositor.composing(), "another compositing manager runs on this display");
            LabelledWindow shown_window;
            screen::show_until_on_screen(shown_window.window);
            QVERIFY(shown_window.window.isVisible());
        };
        {
            RedrawsWhatChanged still(0ms, 0ms, label_colour);
            show_window(still);
            show_window(still);
            QVERIFY(still.watched_at_first_frame());
        }
        RedrawsWhatChanged animating(0ms, 150ms, label_colour);
        // The program learns of the new compositor as its event loop runs, before the next press.
        QTest::qWait(100);
        show_window(animating);
        QVERIFY2(!animating.watched_while_animating(), "the label drawn during the animation");
    }

    // The user may close a window before the compositor has shown it: Qt then lets go of the
    // native window at once, and the wait must not draw to it any more.
    void a_window_closed_before_it_is_shown()
    {
        RedrawsWhatChanged compositor;
        QVERIFY2(compositor.composing(), "another compositing manager runs on this display");
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QWidget window;
        window.resize(360, 140);
        QTimer::singleShot(frame_delay / 2, &window, [&window] { window.close(); });
        screen::show_until_on_screen(window);
        QVERIFY(!window.isVisible());
    }
};

} // namespace

int main(int argc, char** argv)
{
    // As the program starts: no session bus of its own, which would outlive the test.
    shell::start_no_session_bus();
    shell::leave_out_extended_input();
    QApplication application(argc, argv);
    ShowX11Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "show_x11_test.moc"
