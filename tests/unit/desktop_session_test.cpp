// SPDX-License-Identifier: MIT
#include "shell/desktop_session.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Runs shell::start_no_session_bus() against different starting environments and checks what it
// leaves in the session bus address variable. Each data row says whether an address is given,
// whether the runtime directory variable is set and what lies at "bus" in that directory. The test
// builds that state in a fresh temporary directory, makes the call, then compares the variable
// with the row's expected value. The environment belongs to the whole process, so it is cleared
// after each row.
constexpr char address_variable[] = "DBUS_SESSION_BUS_ADDRESS";
constexpr char runtime_variable[] = "XDG_RUNTIME_DIR";

// What the runtime directory holds where the user's session bus would listen.
enum class BusPath { Nothing, Socket, PlainFile };

// A listening Unix socket at `path`, as a user's bus daemon leaves it; closed with the test row.
int listen_at(const QByteArray& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Cuts a path too long for sun_path and still ends it with a null byte; the socket would then
    // be bound at the shortened path.
    qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (socket == -1 || bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        qFatal("cannot make a socket at %s", path.constData());
    return socket;
}

} // namespace

class DesktopSessionTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after every data row, failed ones included, so no row's variables reach
    // the next.
    void cleanup()
    {
        qunsetenv(address_variable);
        qunsetenv(runtime_variable);
    }

    void bus_address_after_start_data()
    {
        QTest::addColumn<QByteArray>("given_address"); // a null array: the variable is unset
        QTest::addColumn<bool>("has_runtime_directory");
        QTest::addColumn<BusPath>("bus_path");
        QTest::addColumn<QByteArray>("address"); // a null array: still unset

        const QByteArray unset;
        const QByteArray desktop_bus = "unix:path=/run/user/1000/bus,guid=0123";
        const QByteArray disabled = "disabled:";
        QTest::newRow("address of the session")
            << desktop_bus << false << BusPath::Nothing << desktop_bus;
        QTest::newRow("address of the session beside a user bus")
            << desktop_bus << true << BusPath::Socket << desktop_bus;
        // Empty but not null, so the test sets the variable to an empty value instead of leaving
        // it unset.
        QTest::newRow("empty address, set by the user")
            << QByteArray("") << false << BusPath::Nothing << QByteArray("");
        QTest::newRow("user bus socket") << unset << true << BusPath::Socket << unset;
        QTest::newRow("runtime directory without a bus")
            << unset << true << BusPath::Nothing << disabled;
        QTest::newRow("a plain file where the bus would be")
            << unset << true << BusPath::PlainFile << disabled;
        QTest::newRow("no runtime directory") << unset << false << BusPath::Nothing << disabled;
    }

    void bus_address_after_start()
    {
        QFETCH(QByteArray, given_address);
        QFETCH(bool, has_runtime_directory);
        QFETCH(BusPath, bus_path);
        QFETCH(QByteArray, address);

        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        const QByteArray bus = QFile::encodeName(runtime.filePath(QStringLiteral("bus")));
        int socket = -1;
        if (bus_path == BusPath::Socket)
            socket = listen_at(bus);
        if (bus_path == BusPath::PlainFile)
            QVERIFY(QFile(QString::fromLocal8Bit(bus)).open(QIODevice::WriteOnly));
        if (!given_address.isNull())
            qputenv(address_variable, given_address);
        if (has_runtime_directory)
            qputenv(runtime_variable, QFile::encodeName(runtime.path()));

        // The variables and the bus path must be in place before this call, and the socket stays
        // open until it returns.
        shell::start_no_session_bus();
        if (socket != -1)
            close(socket);

        // QByteArray compares null and empty as equal, so the values alone could not tell an unset
        // variable from an empty one.
        QCOMPARE(qEnvironmentVariableIsSet(address_variable), !address.isNull());
        QCOMPARE(qgetenv(address_variable), address);
    }
};

QTEST_GUILESS_MAIN(DesktopSessionTest)
#include "desktop_session_test.moc"
