// SPDX-License-Identifier: MIT
#include "shell/main_window.h"

#include "generation/generate_action.h"
#include "look/look.h"
#include "shell/stack_layout.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace shell {

namespace {

const QColor background(0x12, 0x12, 0x12);

// A close by the window manager may arrive inside a flush of a generate action, which would go on
// flashing windows if we merely left the event loop; so closing the main window ends the program.
class EndOnClose final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            close_app();
        return QObject::eventFilter(watched, event);
    }
};

QPushButton* make_button(QWidget& window, generation::UniformDraw draw)
{
    auto* button = new QPushButton(QStringLiteral("Generate Password"), &window);
    button->setObjectName(QStringLiteral("generate_button"));
    button->setFont(look::arial(12, QFont::Bold));
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #333333; color: white; border: none; padding: 5px 10px; }"
        "QPushButton:hover, QPushButton:pressed { background-color: #555555; color: white; }"));
    QObject::connect(button, &QPushButton::clicked, &window,
                     [&window, draw = std::move(draw)] { generation::click(window, draw); });
    return button;
}

} // namespace

std::unique_ptr<QWidget> make_main_window(generation::UniformDraw draw)
{
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("main_window"));
    window->setWindowTitle(QStringLiteral("Password Generator"));
    window->resize(500, 350);
    look::set_background(*window, background);
    window->installEventFilter(new EndOnClose(window.get()));

    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), window.get());
    QObject::connect(quit, &QShortcut::activated, quit, &close_app);

    auto* stack = new StackLayout(window.get());
    QLabel* heading = look::make_label(QStringLiteral("Password Generator"), Qt::white, background,
                                       look::arial(18, QFont::Bold), window.get());
    heading->setObjectName(QStringLiteral("heading"));
    stack->addWidget(heading, 20);
    QPushButton* button = make_button(*window, std::move(draw));
    stack->addWidget(button, 10);
    // The button holds the focus from the start: a key can reach a window that has just shown
    // before the toolkit has made it active and chosen its focus.
    button->setFocus();
    return window;
}

void close_app()
{
    std::fflush(stdout);
    std::_Exit(EXIT_SUCCESS);
}

} // namespace shell
