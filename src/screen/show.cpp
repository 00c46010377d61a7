// SPDX-License-Identifier: MIT
#include "screen/show.h"

#include "screen/closing.h"
#include "screen/on_screen.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace screen {

namespace {

using namespace std::chrono_literals;

// How long to wait for the window manager to map a new window and the screen to show it before
// going on without it: a compositor shows nothing of a window out of sight, on a hidden workspace
// or a locked screen.
constexpr auto screen_bound = 1000ms;

// Whether `window` is still there to be shown: the user may close it while it is being shown,
// which on X11 destroys its native window at once and the widget only later.
bool open(const QPointer<QWidget>& window)
{
    return window && window->isVisible();
}

// Handles events until `done` holds, `window` is closed or `deadline` has passed.
template <typename Done>
void handle_events_until(const QPointer<QWidget>& window, const QDeadlineTimer& deadline, Done done)
{
    QTimer give_up;
    give_up.setSingleShot(true);
    give_up.setTimerType(Qt::PreciseTimer);
    give_up.start(std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()));
    QCoreApplication::processEvents();
    while (open(window) && !done() && give_up.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

void show_until_on_screen(QWidget& fresh)
{
    const QPointer<QWidget> window(&fresh);
    const QDeadlineTimer deadline(screen_bound, Qt::PreciseTimer);
    OnScreen screen(fresh);
    fresh.show();

    // A window manager maps a new window some time after it was asked to; a timer set before
    // then could close it before it was ever seen. Qt paints a widget window as it is exposed,
    // which on X11 it may take it for before the window manager has made it viewable.
    handle_events_until(window, deadline,
                        [&] { return window->windowHandle()->isExposed() && screen.viewable(); });
    if (open(window))
        screen.drawn();

    // A round trip: the window system has handled every drawing request sent so far.
    QGuiApplication::sync();
    handle_events_until(window, deadline, [&] { return screen.shown(); });
}

void show_for(QWidget& fresh, std::chrono::milliseconds delay)
{
    QWidget* const window = &fresh;
    const QPointer<QWidget> alive(window);
    show_until_on_screen(fresh);
    // Not deleteLater: that would leave the window on screen until the wait the timer fired
    // in is over.
    if (alive)
        QTimer::singleShot(delay, Qt::PreciseTimer, window, [window] { destroy_window(*window); });
}

} // namespace screen
