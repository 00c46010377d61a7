// SPDX-License-Identifier: MIT
#include "shell/desktop_session.h"

#include <QGuiApplication>
#include <QString>
#include <filesystem>

namespace shell {

void leave_out_desktop_theme()
{
    QGuiApplication::setDesktopSettingsAware(false);
}

void start_no_session_bus()
{
    // libdbus finds a session's bus by its address or by the user's socket in the runtime
    // directory; with neither it would autolaunch one.
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const QString runtime_directory = qEnvironmentVariable("XDG_RUNTIME_DIR");
    std::error_code unreadable;
    if (!runtime_directory.isEmpty() &&
        std::filesystem::is_socket(runtime_directory.toStdString() + "/bus", unreadable))
        return;
    // An address of no known kind: connecting fails at once, and nothing is launched.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

void leave_out_input_method()
{
    // The toolkit takes "none" as no input method at all: no plugin, keys passed straight on.
    qputenv("QT_IM_MODULE", "none");
}

void leave_out_extended_input()
{
    qputenv("QT_XCB_NO_XI2", "1");
}

} // namespace shell
