// SPDX-License-Identifier: MIT
// Program entry: starts the toolkit, shows the main window and runs the event loop.
#include "shell/desktop_session.h"
#include "shell/main_window.h"

#include <QApplication>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>

namespace {

// With descriptor 1 closed, the display connection would be opened as descriptor 1 and the
// overload's "GRUX!" line written into it; keep 0, 1 and 2 on /dev/null when they arrive closed.
void keep_standard_descriptors_open()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1)
            open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY); // takes the lowest free number: fd
    }
}

QtMessageHandler toolkit_message_handler = nullptr;

// Qt aborts after a fatal message, such as finding no window system, and that dumps core; report
// the message as Qt would and end with status 1 instead.
void end_on_fatal_message(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    toolkit_message_handler(type, context, text);
    if (type == QtFatalMsg)
        std::_Exit(EXIT_FAILURE);
}

} // namespace

int main()
{
    keep_standard_descriptors_open();
    // A reader that has gone away must not kill the program when an overload writes its line.
    std::signal(SIGPIPE, SIG_IGN);
    toolkit_message_handler = qInstallMessageHandler(end_on_fatal_message);

    // The command line is not read: the toolkit sees only a fixed program name, no options.
    static char name[] = "password-generator";
    static char* arguments[] = {name, nullptr};
    static int count = 1;
    shell::leave_out_desktop_theme();
    shell::start_no_session_bus();
    shell::leave_out_input_method();
    shell::leave_out_extended_input();
    QApplication application(count, arguments);
    // Wayland desktops find the launcher entry, its icon and its name by the windows' app id; the
    // X11 class stays the program name, which the entry gives as StartupWMClass.
    QGuiApplication::setDesktopFileName(QStringLiteral(APP_ID));

    const auto window = shell::make_main_window();
    window->show();
    return application.exec();
}
