// SPDX-License-Identifier: MIT
#include "screen/on_screen.h"

#include "screen/screen_report.h"
#include "screen/x11_screen.h"

#include "screen/wayland_presentation.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <utility>

namespace screen {

namespace {

// The X server's drawing is the screen; offscreen, nothing is shown anywhere.
class DrawnIsShown final : public ScreenReport {
public:
    void drawn(QWidget&) override {}
    bool shown() override { return true; }
};

// A Wayland compositor that reports presentation tells when the screen has shown what a window
// drew. The frame callback does not: sway answers it before it shows a new window's first frame.
class Presented final : public ScreenReport {
public:
    explicit Presented(std::unique_ptr<WaylandPresentation> presentation)
        : presentation_(std::move(presentation))
    {
    }
    void drawn(QWidget& window) override { presentation_->watch(*window.windowHandle()); }
    bool shown() override { return presentation_->presented(); }

private:
    std::unique_ptr<WaylandPresentation> presentation_;
};

// Where the compositor reports no presentation, the frame callback is the nearest there is: a
// compositor answers it once it has used the frame, mostly at the refresh that shows it. Qt
// delivers a requested update only once no callback is outstanding.
class FrameCallback final : public ScreenReport, public QObject {
public:
    void drawn(QWidget& window) override
    {
        window_ = window.windowHandle();
        window_->installEventFilter(this);
        window_->requestUpdate();
    }
    bool shown() override { return seen_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            seen_ = true;
        return false;
    }

private:
    QPointer<QWindow> window_;
    bool seen_ = false;
};

std::unique_ptr<ScreenReport> report_for_platform()
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland"))) {
        if (auto presentation = WaylandPresentation::offered())
            return std::make_unique<Presented>(std::move(presentation));
        return std::make_unique<FrameCallback>();
    }
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (platform == QLatin1String("xcb") && x11 != nullptr && x11->connection() != nullptr)
        return x11_screen_report(x11->connection());
    return std::make_unique<DrawnIsShown>();
}

} // namespace

OnScreen::OnScreen(QWidget& window) : window_(window), report_(report_for_platform())
{
    report_->about_to_show(window);
}

OnScreen::~OnScreen() = default;

bool OnScreen::viewable()
{
    return report_->viewable();
}

void OnScreen::drawn()
{
    report_->drawn(window_);
}

bool OnScreen::shown()
{
    return report_->shown();
}

} // namespace screen
