// SPDX-License-Identifier: MIT
#include "generation/generate_action.h"

#include "shell/flush.h"
#include "shell/look.h"

#include <QLabel>
#include <QLayout>
#include <QScopedValueRollback>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace generation {

namespace {

using namespace std::chrono_literals;

// Of the faces 1 to 6 only 6 is greater than 5, so one roll in six overloads on average.
constexpr int overload_roll = 5; // a roll greater than this overloads
constexpr int alarm_count = 30;
// Both delays count from the end of the flush that shows the window, not from the press.
constexpr auto pw_close_delay = 10ms;
constexpr auto alarm_close_delay = 250ms;

const QColor pw_background(0x1e, 0x1e, 0x1e);
const QColor pw_foreground(0x00, 0xff, 0x88);
const QColor alarm_background(0x8b, 0x00, 0x00);
const QColor banner_background(0x11, 0x11, 0x11);

const QString overload_text = QStringLiteral("GRUX OVERLOAD ACTIVATED");

// Depth of click() calls now on the stack: a flush handles events, so a further press can enter
// click() before the first has returned.
int running_actions = 0;

// Each alarm is flushed before the next is made, and its close timer fires during later flushes.
// If showing one takes 50 ms, about five stand at once (250 / 50).
void gruxOverload(QWidget& window)
{
    std::fputs("GRUX!\n", stdout);
    std::fflush(stdout);

    for (int i = 0; i < alarm_count; ++i) {
        QWidget* alarm =
            shell::make_popup(window, QStringLiteral("GRUX!"), {420, 260}, alarm_background);
        alarm->setObjectName(QStringLiteral("alarm_window"));
        shell::centre(*alarm,
                      shell::make_label(QStringLiteral("GRUX GRUX GRUX GRUX!"), Qt::white,
                                        alarm_background, shell::arial(16, QFont::Bold), alarm));
        shell::show_for(*alarm, alarm_close_delay);
    }
}

} // namespace

void click(QWidget& window, const UniformDraw& draw)
{
    if (running_actions == max_running_actions)
        return;
    // Puts the old count back on every way out, so an exception cannot use up a level for good.
    const QScopedValueRollback nesting(running_actions, running_actions + 1);
    morewindows(window, draw);
}

void morewindows(QWidget& window, const UniformDraw& draw)
{
    // The roll comes first: an overload takes one draw, a password 29 (the roll and 28
    // characters).
    const int diceRoll = roll_dice(draw);
    QWidget* pw_window =
        shell::make_popup(window, QStringLiteral("Your Password"), {360, 140}, pw_background);
    pw_window->setObjectName(QStringLiteral("password_popup"));

    if (diceRoll > overload_roll) {
        window.setWindowTitle(overload_text);
        QLabel* banner = shell::make_label(overload_text, Qt::red, banner_background,
                                           shell::arial(12, QFont::Bold), &window);
        banner->setObjectName(QStringLiteral("overload_banner"));
        // Needs a layout already set on `window`.
        window.layout()->addWidget(banner);
        // No close timer is set, so this pop-up stays, without a label, while the alarms run,
        // unless the user closes it.
        shell::flush(*pw_window);
        gruxOverload(window);
        return;
    }

    const std::string pw = make_password(draw);
    QLabel* label = shell::make_label(QString::fromLatin1(pw), pw_foreground, pw_background,
                                      shell::consolas(12), pw_window);
    label->setObjectName(QStringLiteral("password_label"));
    // The label goes in before the window is shown, since the pop-up may be gone once show_for
    // returns.
    shell::centre(*pw_window, label);
    shell::show_for(*pw_window, pw_close_delay);
}

} // namespace generation
