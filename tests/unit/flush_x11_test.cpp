// SPDX-License-Identifier: MIT
// The flush on a real X server, under a window manager of the test's own that puts each new window
// in a frame and maps the window at once but the frame only later: the server shows the window
// from then on, and a timer started before would count time the window was never seen.
#include "shell/desktop_session.h"
#include "shell/flush.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace {

using namespace std::chrono_literals;

template <typename T> struct Freed {
    void operator()(T* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, Freed<T>>;

// Long beside the time Qt takes to map and paint a window, short beside the flush's bound of 1 s.
constexpr auto frame_delay = 200ms;

// Reparents each window mapped on the root into a frame of its own, maps the window at once and
// the frame after `frame_delay`; does as asked with every other request it redirects.
class LateFrames final : public QObject {
public:
    LateFrames()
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
        connect(&events_, &QSocketNotifier::activated, this, &LateFrames::handle_events);
    }
    ~LateFrames() override { xcb_disconnect(connection_); }

    bool managing() const { return managing_; }
    bool frame_mapped() const { return frame_mapped_; }

private:
    void handle_events()
    {
        while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
            switch (event->response_type & 0x7f) {
            case XCB_MAP_REQUEST:
                frame(reinterpret_cast<const xcb_map_request_event_t*>(event.get())->window);
                break;
            case XCB_CONFIGURE_REQUEST:
                configure(*reinterpret_cast<const xcb_configure_request_event_t*>(event.get()));
                break;
            }
        }
        xcb_flush(connection_);
    }

    void frame(xcb_window_t window)
    {
        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
        const xcb_window_t frame = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, frame, root_, 0, 0, geometry->width,
                          geometry->height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          0, nullptr);
        xcb_reparent_window(connection_, window, frame, 0, 0);
        xcb_map_window(connection_, window);
        QTimer::singleShot(frame_delay, this, [this, frame] {
            xcb_map_window(connection_, frame);
            // Only once the server has mapped it does the frame count as mapped.
            std::free(
                xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
            frame_mapped_ = true;
        });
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

    xcb_connection_t* connection_;
    xcb_window_t root_;
    QSocketNotifier events_;
    bool managing_ = false;
    bool frame_mapped_ = false;
};

class FlushX11Test : public QObject {
    Q_OBJECT

private slots:
    void a_window_is_drawn_once_its_frame_is_mapped()
    {
        LateFrames window_manager;
        QVERIFY2(window_manager.managing(), "another window manager runs on this display");
        QWidget window;
        window.resize(420, 260);
        shell::flush(window);
        QVERIFY(window.isVisible());
        QVERIFY(window_manager.frame_mapped());
    }
};

} // namespace

int main(int argc, char** argv)
{
    // As the program starts: no session bus of its own, which would outlive the test.
    shell::start_no_session_bus();
    shell::leave_out_extended_input();
    QApplication application(argc, argv);
    FlushX11Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "flush_x11_test.moc"
