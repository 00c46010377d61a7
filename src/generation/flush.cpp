// SPDX-License-Identifier: MIT
#include "generation/flush.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>

namespace generation {

namespace {

// How long to wait for the window manager to map a new window before going on without it.
constexpr std::chrono::milliseconds map_bound{1000};

} // namespace

void flush(QWidget& fresh)
{
    const QPointer<QWidget> window(&fresh);
    fresh.show();

    // A window manager maps a new window some time after it was asked to; a timer set before
    // then could close it before it was ever seen. Qt paints a widget window as it is exposed.
    QTimer give_up;
    give_up.setSingleShot(true);
    give_up.setTimerType(Qt::PreciseTimer);
    give_up.start(map_bound);
    QCoreApplication::processEvents();
    while (window && !window->windowHandle()->isExposed() && give_up.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    // A round trip: the window system has handled every drawing request sent so far.
    QGuiApplication::sync();
    QCoreApplication::processEvents();
}

} // namespace generation
