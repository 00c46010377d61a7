// SPDX-License-Identifier: MIT
#include "generation/flush.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>

namespace generation {

namespace {

using namespace std::chrono_literals;

// How long to wait for the window manager to map a new window before going on without it.
constexpr auto map_bound = 1000ms;
// How long to wait for a compositor to show a frame; Qt itself takes a window whose frame has not
// been shown after this long for hidden (a compositor shows no frames of a window out of sight).
constexpr auto frame_bound = 100ms;

// Waits for the update that Qt delivers to a window once the compositor has shown its last frame.
class FrameShown : public QObject {
public:
    explicit FrameShown(QWindow& window)
    {
        window.installEventFilter(this);
        window.requestUpdate();
    }

    bool seen() const { return seen_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            seen_ = true;
        return false;
    }

private:
    bool seen_ = false;
};

// A Wayland compositor draws a window's frame on the screen only at its next refresh, after the
// program has committed it.
bool compositor_shows_frames_later()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Handles events until `done` holds, `window` is gone or `bound` has passed.
template <typename Done>
void handle_events_until(const QPointer<QWidget>& window, std::chrono::milliseconds bound,
                         Done done)
{
    QTimer give_up;
    give_up.setSingleShot(true);
    give_up.setTimerType(Qt::PreciseTimer);
    give_up.start(bound);
    QCoreApplication::processEvents();
    while (window && !done() && give_up.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

void flush(QWidget& fresh)
{
    const QPointer<QWidget> window(&fresh);
    fresh.show();

    // A window manager maps a new window some time after it was asked to; a timer set before
    // then could close it before it was ever seen. Qt paints a widget window as it is exposed.
    handle_events_until(window, map_bound, [&] { return window->windowHandle()->isExposed(); });

    // A round trip: the window system has handled every drawing request sent so far.
    QGuiApplication::sync();
    QCoreApplication::processEvents();

    // On Wayland the window is drawn once the compositor has shown its frame. Waiting for that
    // also keeps a window from being destroyed while its frame is still being acknowledged: Qt 6.4
    // handles that acknowledgement on a thread of its own, and a window destroyed meanwhile is
    // used after it is freed.
    if (window && compositor_shows_frames_later()) {
        const FrameShown frame(*window->windowHandle());
        handle_events_until(window, frame_bound, [&] { return frame.seen(); });
    }
}

} // namespace generation
