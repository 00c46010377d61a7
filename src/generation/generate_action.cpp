// SPDX-License-Identifier: MIT
#include "generation/generate_action.h"

#include "look/look.h"
#include "screen/closing.h"
#include "screen/show.h"

#include <QLabel>
#include <QLayout>
#include <QScopedValueRollback>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace generation {

namespace {

using namespace std::chrono_literals;

constexpr int overload_roll = 5; // a roll greater than this overloads
constexpr int alarm_count = 30;
constexpr auto pw_close_delay = 10ms;
constexpr auto alarm_close_delay = 250ms;

const QColor pw_background(0x1e, 0x1e, 0x1e);
const QColor pw_foreground(0x00, 0xff, 0x88);
const QColor alarm_background(0x8b, 0x00, 0x00);
const QColor banner_background(0x11, 0x11, 0x11);

const QString overload_text = QStringLiteral("GRUX OVERLOAD ACTIVATED");

// How many generate actions are running on one main window, kept with it.
class RunningActions final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Held by reference for the whole of each running action, so nested presses on the same window
    // read and change one number.
    int count = 0;
};

// A pop-up of `window`'s that is destroyed once the user closes it.
QWidget* open_popup(QWidget& window, const QString& title, QSize size, const QColor& background)
{
    QWidget* popup = look::make_popup(window, title, size, background);
    screen::destroy_when_closed(*popup);
    return popup;
}

// The counter is created on the first press as a direct child of the window and found again on
// later ones. The returned reference is valid only while the window lives.
int& running_actions(QWidget& window)
{
    auto* running = window.findChild<RunningActions*>(QString(), Qt::FindDirectChildrenOnly);
    if (running == nullptr)
        running = new RunningActions(&window);
    return running->count;
}

void gruxOverload(QWidget& window)
{
    std::fputs("GRUX!\n", stdout);
    // Without the flush, output going to a pipe or file could sit in the buffer while the alarms
    // come and go.
    std::fflush(stdout);

    for (int i = 0; i < alarm_count; ++i) {
        QWidget* alarm = open_popup(window, QStringLiteral("GRUX!"), {420, 260}, alarm_background);
        alarm->setObjectName(QStringLiteral("alarm_window"));
        look::centre(*alarm,
                     look::make_label(QStringLiteral("GRUX GRUX GRUX GRUX!"), Qt::white,
                                      alarm_background, look::arial(16, QFont::Bold), alarm));
        screen::show_for(*alarm, alarm_close_delay);
    }
}

} // namespace

void click(QWidget& window, const UniformDraw& draw)
{
    int& running = running_actions(window);
    // Equality is enough, as the count rises by one at a time: with 8 running, the next press
    // returns before it changes anything.
    if (running == max_running_actions)
        return;
    // Puts the old count back on every way out, exceptions included. A press nested in the first
    // takes the count from 1 to 2, and back to 1 as it returns.
    const QScopedValueRollback nesting(running, running + 1);
    morewindows(window, draw);
}

void morewindows(QWidget& window, const UniformDraw& draw)
{
    // The die takes the first draw and the password the next 28, so a scripted source must supply
    // them in that order. An overload takes no more than the one.
    const int diceRoll = roll_dice(draw);
    // Opened before the branch, so an overload shows this pop-up too, but without a label.
    QWidget* pw_window =
        open_popup(window, QStringLiteral("Your Password"), {360, 140}, pw_background);
    pw_window->setObjectName(QStringLiteral("password_popup"));

    if (diceRoll > overload_roll) {
        window.setWindowTitle(overload_text);
        QLabel* banner = look::make_label(overload_text, Qt::red, banner_background,
                                          look::arial(12, QFont::Bold), &window);
        banner->setObjectName(QStringLiteral("overload_banner"));
        // The window must already have a layout. Each overload adds another banner below the
        // earlier content.
        window.layout()->addWidget(banner);
        screen::show_until_on_screen(*pw_window);
        gruxOverload(window);
        return;
    }

    const std::string pw = make_password(draw);
    // The password is pure ASCII, so each byte becomes exactly one character.
    QLabel* label = look::make_label(QString::fromLatin1(pw), pw_foreground, pw_background,
                                     look::consolas(12), pw_window);
    label->setObjectName(QStringLiteral("password_label"));
    look::centre(*pw_window, label);
    screen::show_for(*pw_window, pw_close_delay);
}

} // namespace generation

#include "generate_action.moc"
