// SPDX-License-Identifier: MIT
// Stages one of the README's scenes on the real window system: screenshot-scenes SCENE. Once the
// scene is drawn it prints the id of the window to picture and stops itself, so that no timer can
// close a pop-up before scripts/screenshots has taken the picture and ended the process.
#include "generation/random_draws.h"
#include "shell/main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <memory>
#include <random>
#include <utility>

namespace {

// Prints the id of `window` and stops the process once the window system has drawn what was sent.
void freeze(QWidget& window)
{
    std::printf("0x%llx\n", static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
    QGuiApplication::sync();
    std::raise(SIGSTOP);
}

// Freezes on the first paint of a window with the given object name.
class FreezeOnPaint final : public QObject {
public:
    explicit FreezeOnPaint(QString name) : name_(std::move(name)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == name_) {
            auto* window = static_cast<QWidget*>(watched);
            // Queued: the window's children paint after it, and only then is it sent to the server.
            QMetaObject::invokeMethod(
                window, [window] { freeze(*window); }, Qt::QueuedConnection);
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return false;
    }

private:
    QString name_;
};

// Every roll a 6.
std::size_t overloading(std::size_t bound)
{
    return bound - 1;
}

// A roll of 1, then a password from a fixed seed: the picture stays the same from run to run.
generation::UniformDraw fixed_password()
{
    return [engine = std::mt19937(20261215), rolled = false](std::size_t bound) mutable {
        if (!std::exchange(rolled, true))
            return std::size_t{0};
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(engine);
    };
}

void press(QWidget& window)
{
    window.findChild<QAbstractButton*>(QStringLiteral("generate_button"))->click();
}

// The main window once the overload is over: banner, new title and every alarm window gone.
void after_overload(QWidget& window)
{
    press(window);
    while (!window.findChildren<QWidget*>(QStringLiteral("alarm_window")).isEmpty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window.repaint();
    freeze(window);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QString scene = argc == 2 ? QString::fromLocal8Bit(argv[1]) : QString();

    std::unique_ptr<QWidget> window;
    std::unique_ptr<FreezeOnPaint> freezer;
    if (scene == QStringLiteral("main-window")) {
        window = shell::make_main_window();
        freezer = std::make_unique<FreezeOnPaint>(QStringLiteral("main_window"));
    } else if (scene == QStringLiteral("password")) {
        window = shell::make_main_window(fixed_password());
        freezer = std::make_unique<FreezeOnPaint>(QStringLiteral("password_popup"));
        QTimer::singleShot(0, window.get(), [&window] { press(*window); });
    } else if (scene == QStringLiteral("alarm")) {
        window = shell::make_main_window(overloading);
        freezer = std::make_unique<FreezeOnPaint>(QStringLiteral("alarm_window"));
        QTimer::singleShot(0, window.get(), [&window] { press(*window); });
    } else if (scene == QStringLiteral("overload")) {
        window = shell::make_main_window(overloading);
        QTimer::singleShot(0, window.get(), [&window] { after_overload(*window); });
    } else {
        std::fputs("usage: screenshot-scenes main-window|password|alarm|overload\n", stderr);
        return 2;
    }
    if (freezer)
        application.installEventFilter(freezer.get());
    window->show();
    return application.exec();
}
