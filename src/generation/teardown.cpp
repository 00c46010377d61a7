// SPDX-License-Identifier: MIT
#include "generation/teardown.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <utility>

namespace generation {

namespace {

using namespace std::chrono_literals;

// A compositor shows no frames of a window that is out of sight; a window whose frame has not been
// shown after this long is taken for out of sight and destroyed all the same. On a busy machine a
// frame can take well over Qt's own 100 ms.
constexpr auto frame_bound = 1000ms;
// Ample time for Qt's thread to finish with a frame it has just handed over.
constexpr auto handover_grace = 100ms;

// Qt 6.4's Wayland client acknowledges a window's frames on a thread of its own, which goes on
// using the window for a moment after handing a frame over; a window destroyed meanwhile is used
// after it is freed.
bool frames_acknowledged_on_other_thread()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Once its window has no frame left to acknowledge (Qt delivers the update it asks for only then),
// hides the window at once and destroys it a little later.
class DestroyOnceFrameShown final : public QObject {
public:
    explicit DestroyOnceFrameShown(QWidget& window) : QObject(&window), window_(window)
    {
        window.windowHandle()->installEventFilter(this);
        window.windowHandle()->requestUpdate();
        QTimer::singleShot(frame_bound, Qt::PreciseTimer, this, [this] { frame_shown(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            frame_shown();
        return false;
    }

private:
    void frame_shown()
    {
        if (std::exchange(frame_shown_, true))
            return;
        // Hidden once the window has finished handling its own event.
        QTimer::singleShot(0, &window_, [window = &window_] {
            window->hide();
            QTimer::singleShot(handover_grace, window, [window] { delete window; });
        });
    }

    QWidget& window_;
    bool frame_shown_ = false;
};

} // namespace

void destroy_window(QWidget& window)
{
    if (window.windowHandle() && frames_acknowledged_on_other_thread())
        new DestroyOnceFrameShown(window);
    else
        delete &window;
}

} // namespace generation
