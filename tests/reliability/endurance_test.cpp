// SPDX-License-Identifier: MIT
// A thousand generate actions in one process, as in a long session: every window they
// open is gone again, and memory does not grow with the number of actions.
#include "facts.h"
#include "generation/random_draws.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr int actions = 1000;
constexpr int warm_up = 100;
// One action in fifty overloads; the user closes each empty pop-up when its alarms are gone.
constexpr int overload_every = 50;
// Eighteen more banners take a few kilobytes; a leaked pop-up would take 200 KiB per action.
constexpr long growth_bound_kib = 4096;

long resident_kib()
{
    // Freed memory that the allocator still holds would make the figure depend on its history.
    malloc_trim(0);
    std::ifstream status("/proc/self/status");
    std::string field;
    long kib = 0;
    while (status >> field)
        if (field == "VmRSS:" && status >> kib)
            return kib;
    return -1;
}

// Rolls a 6 on every `overload_every`-th roll and a 1 to 5 otherwise; any letters for passwords.
generation::UniformDraw scripted_source()
{
    return [rolls = 0](std::size_t bound) mutable -> std::size_t {
        if (bound != generation::dice.size())
            return std::size_t(rolls) % bound;
        ++rolls;
        return rolls % overload_every == 0 ? 5 : std::size_t(rolls % 5);
    };
}

// Sends standard output to a file for as long as it lives.
class CapturedOutput {
public:
    CapturedOutput()
    {
        file_.open();
        std::fflush(stdout);
        dup2(file_.handle(), STDOUT_FILENO);
    }
    ~CapturedOutput() { restore(); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    QByteArray text()
    {
        restore();
        file_.seek(0);
        return file_.readAll();
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        saved_ = -1;
    }

    QTemporaryFile file_;
    int saved_ = dup(STDOUT_FILENO);
};

} // namespace

class EnduranceTest : public QObject {
    Q_OBJECT

private slots:
    void thousand_actions_leave_nothing_behind()
    {
        const auto window = shell::make_main_window(scripted_source());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* button = window->findChild<QPushButton*>("generate_button");
        QVERIFY(button);

        // Only the main window open, all deletions done; an empty pop-up is closed by the user.
        const auto only_main_window_left = [&] {
            for (QWidget* popup : QApplication::topLevelWidgets())
                if (popup != window.get() && popup->objectName() == "password_popup" &&
                    popup->findChildren<QWidget*>().isEmpty())
                    popup->close();
            return QApplication::topLevelWidgets() == QWidgetList{window.get()};
        };

        qsizetype children = 0;
        long resident = 0;
        CapturedOutput output;
        for (int action = 1; action <= actions; ++action) {
            button->click();
            if (action % overload_every == 0 || action == warm_up)
                QVERIFY2(QTest::qWaitFor(only_main_window_left, 20000),
                         qPrintable(QStringLiteral("after action %1").arg(action)));
            if (action == warm_up) {
                children = window->findChildren<QObject*>().size();
                resident = resident_kib();
            }
        }
        QVERIFY(QTest::qWaitFor(only_main_window_left, 20000));
        QCOMPARE(output.text(),
                 QByteArray::fromStdString(facts::grux_line).repeated(actions / overload_every));

        // One banner more for each overload after the warm-up, nothing else.
        QCOMPARE(window->findChildren<QObject*>().size(),
                 children + (actions - warm_up) / overload_every);
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer holds freed memory back for a while; its leak check stands in for this.
        Q_UNUSED(resident);
#else
        const long growth = resident_kib() - resident;
        QVERIFY2(growth < growth_bound_kib,
                 qPrintable(QStringLiteral("resident memory grew by %1 KiB").arg(growth)));
#endif
    }
};

QTEST_MAIN(EnduranceTest)
#include "endurance_test.moc"
