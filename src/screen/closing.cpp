// SPDX-License-Identifier: MIT
#include "screen/closing.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <utility>

namespace screen {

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

// Hides its window as soon as the window has no frame left to acknowledge, and destroys it a little
// later. Qt delivers the update asked for here only once no frame is outstanding; hidden right
// then, before that update can draw a new frame, the window leaves none behind.
class DestroyOnceFrameShown final : public QObject {
    Q_OBJECT

public:
    explicit DestroyOnceFrameShown(QWidget& window) : QObject(&window), window_(window)
    {
        window.windowHandle()->installEventFilter(this);
        window.windowHandle()->requestUpdate();
        QTimer::singleShot(frame_bound, Qt::PreciseTimer, this, [this] { hide_and_destroy(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return false;
        hide_and_destroy();
        return true; // a hidden window draws nothing
    }

private:
    void hide_and_destroy()
    {
        if (std::exchange(hidden_, true))
            return;
        window_.hide();
        QTimer::singleShot(handover_grace, &window_, [window = &window_] { delete window; });
    }

    QWidget& window_;
    bool hidden_ = false;
};

// Takes the user's close of its window in place of Qt's own, which would hide the window at once,
// whatever frame Qt's thread is acknowledging, and destroys it through destroy_window instead.
class DestroyWhenClosed final : public QObject {
public:
    explicit DestroyWhenClosed(QWidget& window) : QObject(&window), window_(window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        destroy_window(window_);
        return true;
    }

private:
    QWidget& window_;
};

} // namespace

void destroy_window(QWidget& window)
{
    if (!window.windowHandle() || !frames_acknowledged_on_other_thread())
        delete &window;
    else if (!window.findChild<DestroyOnceFrameShown*>(QString(), Qt::FindDirectChildrenOnly))
        new DestroyOnceFrameShown(window);
}

void destroy_when_closed(QWidget& window)
{
    if (frames_acknowledged_on_other_thread())
        new DestroyWhenClosed(window);
    else
        window.setAttribute(Qt::WA_DeleteOnClose);
}

} // namespace screen

#include "closing.moc"
