// SPDX-License-Identifier: MIT
// The test toolkit's reader of /proc status, on processes in each state the tests meet: running,
// ended but not yet waited for, and waited for.
#include "proc_status.h"

#include <QTest>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

using proc_status::status_field;

class ProcStatusTest : public QObject {
    Q_OBJECT

private slots:
    void reads_a_running_process()
    {
        const std::optional<long> stack = status_field(getpid(), "VmStk");
        QVERIFY(stack.has_value());
        QVERIFY(*stack > 0);
    }

    // A misspelt name must not pass for a process that has ended.
    void fails_on_a_line_a_running_process_lacks()
    {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, status_field(getpid(), "VmStack"));
    }

    void gives_none_for_an_ended_process_data()
    {
        QTest::addColumn<bool>("waited_for");
        QTest::newRow("ended, not yet waited for") << false;
        QTest::newRow("ended and waited for") << true;
    }

    void gives_none_for_an_ended_process()
    {
        QFETCH(bool, waited_for);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0)
            _exit(0);
        // Waits for its end but leaves it to be waited for, as a process is between its end and
        // its parent's waitpid().
        siginfo_t ended{};
        QCOMPARE(waitid(P_PID, id_t(child), &ended, WEXITED | WNOWAIT), 0);
        if (waited_for)
            QCOMPARE(waitpid(child, nullptr, 0), child);
        const std::optional<long> stack = status_field(child, "VmStk");
        if (!waited_for)
            waitpid(child, nullptr, 0);
        QVERIFY(!stack.has_value());
    }
};

QTEST_GUILESS_MAIN(ProcStatusTest)
#include "proc_status_test.moc"
