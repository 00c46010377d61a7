// SPDX-License-Identifier: MIT
#include "facts.h"
#include "generation/generate_action.h"
#include "screen/closing.h"
#include "scripted_draws.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// The expected values come from `facts` as standard strings and are converted once to the Qt types
// that the comparisons below use.
const QString password_title = QString::fromStdString(facts::popup_title);
const QString alarm_title = QString::fromStdString(facts::alarm_title);
const QString overload_title = QString::fromStdString(facts::overload_title);
const QByteArray grux_line = QByteArray::fromStdString(facts::grux_line);
constexpr int alarms_per_overload = facts::alarms_per_overload;

// Watches the application for top-level windows being shown.
class ShownWindows : public QObject {
public:
    // Called with each window as it is shown, for a test to act on it then.
    std::function<void(QWidget*)> on_show;
    // Titles in the order of showing, with repeats kept, so one comparison checks the order and
    // the number of windows together.
    QStringList titles;

protected:
    // Installed on the application, this sees the events of every widget in the GUI thread, so it
    // has to pick out the few that matter. It returns false to let each event go on to its
    // receiver.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Child widgets get show events too. Without `isWindow()` the labels and buttons inside a
        // window would be recorded as well.
        if (event->type() == QEvent::Show && widget && widget->isWindow()) {
            titles << widget->windowTitle();
            // The title is already recorded here, and the call runs inside the show event, so a
            // slow function holds up the code that is showing the window.
            if (on_show)
                on_show(widget);
        }
        return false;
    }
};

// Counts only visible windows, so one that is hidden but not yet deleted is left out.
QList<QWidget*> open_windows(const QString& title)
{
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowTitle() == title && widget->isVisible())
            windows << widget;
    return windows;
}

// What `action` writes to standard output.
QByteArray stdout_of(const std::function<void()>& action)
{
    QTemporaryFile capture;
    // On failure the action is never run and this text is returned in place of its output, so the
    // caller's comparison fails and shows the reason.
    if (!capture.open())
        return "cannot capture standard output";
    // Text still buffered from before the action would otherwise be written to the capture file
    // with the action's own.
    std::fflush(stdout);
    // A second descriptor for the real output, needed because `dup2` replaces the first one.
    const int saved = dup(STDOUT_FILENO);
    dup2(capture.handle(), STDOUT_FILENO);
    action();
    // Must come before the descriptor is restored, or output still in the buffer would go to the
    // real standard output and be missing from the capture.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    // The duplicated descriptor shares its file offset with `capture`, so after the writes the
    // offset stands at the end and has to go back before reading.
    capture.seek(0);
    return capture.readAll();
}

// Gives an empty list when `times` is 0.
QStringList repeated(const QString& title, int times)
{
    QStringList titles;
    for (int i = 0; i < times; ++i)
        titles << title;
    return titles;
}

} // namespace

// Drives the generate button of a real main window. A test first queues in `script` the rolls and
// passwords that the action will draw, then presses the button, and then checks what `shown`
// recorded, what was printed and which windows remain. `init` and `cleanup` run around each data
// row, so every row gets its own main window and script.
class GenerateActionTest : public QObject {
    Q_OBJECT

    ScriptedDraws script;
    ShownWindows shown;
    std::unique_ptr<QWidget> window;
    // Not owned: a child of `window`, looked up again in each `init`.
    QPushButton* button = nullptr;

    // The click is delivered directly, so the action has run, nested ones included, by the time
    // this returns.
    void press() { QTest::mouseClick(button, Qt::LeftButton); }

    // Queues a press that reaches the button from the event queue: during the next flush.
    void press_later()
    {
        // The centre lies inside the button, so the release counts as completing a click.
        const QPointF centre = QRectF(button->rect()).center();
        // A click needs both events, in this order. The event queue takes ownership of them.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(
                button,
                new QMouseEvent(type, centre, button->mapToGlobal(centre), Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                Qt::NoModifier));
    }

    QList<QLabel*> banners() const
    {
        return window->findChildren<QLabel*>(QStringLiteral("overload_banner"));
    }

private slots:
    void initTestCase() { qApp->installEventFilter(&shown); }

    void init()
    {
        script = ScriptedDraws();
        shown.titles.clear();
        // The previous test's function may hold references to that test's local variables, so it
        // goes before another window is shown.
        shown.on_show = nullptr;
        window = shell::make_main_window(script.source());
        button = window->findChild<QPushButton*>(QStringLiteral("generate_button"));
        QVERIFY(button);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Drops the title of the main window itself, so that tests find only the windows their
        // presses opened.
        shown.titles.clear();
    }

    void cleanup()
    {
        // Every window torn down as the program closes its pop-ups: on Wayland none may be
        // destroyed while Qt's own thread still acknowledges one of its frames.
        const QPointer<QWidget> main_window = window.release();
        // `findChildren` returns a list of its own, so windows that go away during the loop do not
        // disturb it.
        for (QWidget* child : main_window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow())
                screen::destroy_window(*child);
        }
        // The main window has to wait for this: deleting a parent deletes its children on the
        // spot, which would bypass `screen::destroy_window` for any pop-up still there.
        QTRY_VERIFY(std::ranges::none_of(main_window->findChildren<QWidget*>(),
                                         [](const QWidget* child) { return child->isWindow(); }));
        screen::destroy_window(*main_window);
        // The `QPointer` turns null only when the widget has really been deleted.
        QTRY_VERIFY(!main_window);
        QVERIFY(!script.misused());
    }

    void password_shows_for_an_instant_data()
    {
        QTest::addColumn<int>("roll");
        for (int roll = 1; roll <= 5; ++roll)
            QTest::addRow("roll %d", roll) << roll;
    }

    void password_shows_for_an_instant()
    {
        QFETCH(int, roll);
        const std::string password = password_starting_with("Qz7");
        // The roll and the password are queued in the order in which the action draws them.
        script.roll(roll);
        script.password(password);

        QCOMPARE(stdout_of([this] { press(); }), QByteArray());
        QVERIFY(script.used_up());
        QCOMPARE(shown.titles, QStringList{password_title});
        const QList<QWidget*> popups = open_windows(password_title);
        QCOMPARE(popups.size(), 1);
        QCOMPARE(popups[0]->size(), QSize(facts::popup_width, facts::popup_height));
        auto* label = popups[0]->findChild<QLabel*>();
        QVERIFY(label);
        QCOMPARE(label->text().toStdString(), password);
        QCOMPARE(window->windowTitle().toStdString(), facts::main_title);
        QVERIFY(banners().isEmpty());

        // Tracks deletion, not just hiding: the pop-up must be destroyed by itself. The 5 s is
        // only an upper limit, as the wait ends as soon as the pointer is null.
        const QPointer<QWidget> popup = popups[0];
        QTRY_VERIFY_WITH_TIMEOUT(!popup, 5000);
    }

    void overload_flashes_alarms_and_leaves_an_empty_popup()
    {
        QList<QSize> alarm_sizes;
        QStringList alarm_texts;
        // Sizes and texts are taken as each alarm window is shown, because the first ones may be
        // gone before the press returns.
        shown.on_show = [&](QWidget* shown_window) {
            if (shown_window->windowTitle() != alarm_title)
                return;
            alarm_sizes << shown_window->size();
            for (QLabel* label : shown_window->findChildren<QLabel*>())
                alarm_texts << label->text();
        };
        script.roll(6);

        QCOMPARE(stdout_of([this] { press(); }), grux_line);
        QVERIFY(script.used_up()); // no password drawn
        // The pop-up comes first and all the alarm windows follow it.
        QCOMPARE(shown.titles,
                 QStringList{password_title} + repeated(alarm_title, alarms_per_overload));
        QCOMPARE(alarm_sizes,
                 QList<QSize>(alarms_per_overload, QSize(facts::alarm_width, facts::alarm_height)));
        QCOMPARE(alarm_texts,
                 repeated(QString::fromStdString(facts::alarm_words), alarms_per_overload));
        QCOMPARE(window->windowTitle(), overload_title);
        QCOMPARE(banners().size(), 1);
        QCOMPARE(banners()[0]->text(), overload_title);

        QTRY_VERIFY_WITH_TIMEOUT(open_windows(alarm_title).isEmpty(), 10000);
        const QList<QWidget*> popups = open_windows(password_title);
        QCOMPARE(popups.size(), 1);
        QVERIFY(popups[0]->findChildren<QWidget*>().isEmpty());
        // A little more event handling, to show that the emptied pop-up stays open after the alarm
        // windows have gone.
        QTest::qWait(50);
        QCOMPARE(open_windows(password_title).size(), 1);
    }

    // Each flush handles the timers already due: with every alarm window taking 15 ms to draw,
    // the first ones are gone from the screen before the last one is drawn.
    void alarm_windows_close_while_later_ones_are_drawn()
    {
        qsizetype open_at_last = -1;
        int alarms = 0;
        shown.on_show = [&](QWidget* alarm) {
            if (alarm->windowTitle() != alarm_title)
                return;
            // Blocks the GUI thread, so the closing timers of earlier alarm windows fall due while
            // later ones are still being shown.
            QThread::msleep(15);
            // Sampled while the last alarm window is being shown; that window is in the count.
            if (++alarms == alarms_per_overload)
                open_at_last = open_windows(alarm_title).size();
        };
        script.roll(6);

        QCOMPARE(stdout_of([this] { press(); }), grux_line);
        // Also proves that the sample was taken: the starting value of -1 would pass the next
        // check by itself.
        QCOMPARE(alarms, alarms_per_overload);
        QVERIFY2(open_at_last < alarms_per_overload, qPrintable(QString::number(open_at_last)));
        QTRY_VERIFY_WITH_TIMEOUT(open_windows(alarm_title).isEmpty(), 10000);
    }

    void overloads_stack_their_banners()
    {
        for (int i = 0; i < 3; ++i)
            script.roll(6);

        QCOMPARE(stdout_of([this] {
                     for (int i = 0; i < 3; ++i)
                         press();
                 }),
                 grux_line.repeated(3));
        QCOMPARE(window->windowTitle(), overload_title);
        QCOMPARE(window->size(), QSize(facts::main_width, facts::main_height));
        // The checks below go by index, so they rely on the banners being listed from top to
        // bottom.
        const QList<QLabel*> stacked = banners();
        QCOMPARE(stacked.size(), 3);
        // `bottom()` is the last row inside a rectangle, hence the 1: a button at y 10 with height
        // 30 has its bottom at 39, and the first row below it is 40. The check is retried because
        // the layout may be applied later.
        QTRY_COMPARE(stacked[0]->y(), button->geometry().bottom() + 1 + facts::button_margin);
        for (int i = 1; i < 3; ++i) {
            // Each banner starts on the row right below the one before, with no gap.
            QCOMPARE(stacked[i]->y(), stacked[i - 1]->geometry().bottom() + 1);
            QCOMPARE(stacked[i]->x(), stacked[0]->x());
        }
        QTRY_VERIFY_WITH_TIMEOUT(open_windows(alarm_title).isEmpty(), 10000);
        QCOMPARE(open_windows(password_title).size(), 3);
    }

    void press_during_a_flush_runs_to_its_end_first_data()
    {
        QTest::addColumn<QList<int>>("outer");
        QTest::addColumn<QList<int>>("nested");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QByteArray>("output");
        // In every row both pop-ups precede any alarm window, since the queued press is handled
        // while the outer pop-up is being flushed.
        const QStringList two_popups{password_title, password_title};
        QTest::newRow("password inside an overload")
            << QList<int>{6} << QList<int>{2}
            << two_popups + repeated(alarm_title, alarms_per_overload) << grux_line;
        QTest::newRow("overload inside an overload")
            << QList<int>{6} << QList<int>{6}
            << two_popups + repeated(alarm_title, 2 * alarms_per_overload) << grux_line.repeated(2);
        QTest::newRow("overload inside a password")
            << QList<int>{4} << QList<int>{6}
            << two_popups + repeated(alarm_title, alarms_per_overload) << grux_line;
    }

    void press_during_a_flush_runs_to_its_end_first()
    {
        QFETCH(QList<int>, outer);
        QFETCH(QList<int>, nested);
        QFETCH(QStringList, titles);
        QFETCH(QByteArray, output);
        // Outer draws are queued before nested ones, and only rolls below 6 get a password. For
        // outer 4 and nested 6 the script is 4, the "out" password, 6.
        for (int roll : outer + nested) {
            script.roll(roll);
            if (roll < 6)
                script.password(password_starting_with(roll == outer[0] ? "out" : "in"));
        }

        // Posted before the direct press, so the events are already waiting when the outer action
        // first handles the queue.
        press_later();
        QCOMPARE(stdout_of([this] { press(); }), output);
        QVERIFY(script.used_up());
        QCOMPARE(shown.titles, titles);
        // One banner is expected for each line printed, thus for each overload.
        QCOMPARE(banners().size(), output.count('\n'));
        QTRY_VERIFY_WITH_TIMEOUT(open_windows(alarm_title).isEmpty(), 10000);
    }

    void presses_beyond_the_nesting_bound_are_ignored_data()
    {
        QTest::addColumn<int>("roll");
        QTest::newRow("passwords") << 3;
        QTest::newRow("overloads") << 6;
    }

    // Presses queued faster than any action can finish: each reaches the button inside the flush
    // of the one before. Only as many actions as the bound allows run, each to its end.
    void presses_beyond_the_nesting_bound_are_ignored()
    {
        QFETCH(int, roll);
        const int bound = generation::max_running_actions;
        // Draws for exactly `bound` actions, so `used_up()` below fails if fewer of them run.
        for (int i = 0; i < bound; ++i) {
            script.roll(roll);
            if (roll < 6)
                script.password(password_starting_with(""));
        }

        // Together with the direct press below this makes `bound` + 5 presses, five too many. With
        // a bound of 3, seven are queued and one is direct, eight in all.
        for (int i = 1; i < bound + 5; ++i)
            press_later();
        const QByteArray output = stdout_of([this] { press(); });
        QVERIFY(script.used_up());
        const int overloads = roll == 6 ? bound : 0;
        QCOMPARE(output, grux_line.repeated(overloads));
        QCOMPARE(shown.titles.count(password_title), bound);
        QCOMPARE(shown.titles.count(alarm_title), alarms_per_overload * overloads);
        QTRY_VERIFY_WITH_TIMEOUT(open_windows(alarm_title).isEmpty(), 10000);
        // Password pop-ups close by themselves, leaving 0, while each overload leaves its empty
        // pop-up behind.
        QTRY_COMPARE_WITH_TIMEOUT(open_windows(password_title).size(), overloads, 5000);

        // Once the actions have returned, a press is handled again.
        script.roll(6);
        QCOMPARE(stdout_of([this] { press(); }), grux_line);
        QVERIFY(script.used_up());
    }

    void window_closed_by_the_user_before_its_timer_data()
    {
        QTest::addColumn<int>("roll");
        QTest::addColumn<bool>("during_its_flush");
        QTest::newRow("password pop-up, after it was drawn") << 3 << false;
        QTest::newRow("password pop-up, while it is drawn") << 3 << true;
        QTest::newRow("alarm windows, after they were drawn") << 6 << false;
        QTest::newRow("alarm windows, while they are drawn") << 6 << true;
    }

    // Each pop-up is closed as the window manager would on the user's request; its timer must then
    // do nothing, wherever the close fell.
    void window_closed_by_the_user_before_its_timer()
    {
        QFETCH(int, roll);
        QFETCH(bool, during_its_flush);
        script.roll(roll);
        if (roll < 6)
            script.password(password_starting_with(""));
        // Guarded pointers, because some of these windows may already have been deleted when the
        // press returns.
        QList<QPointer<QWidget>> drawn;
        shown.on_show = [&](QWidget* popup) {
            // An overload's own pop-up is not closed here, which is why one is still expected at
            // the end.
            if (roll == 6 && popup->windowTitle() == password_title)
                return;
            // Queued, so the close falls in the next handling of events, during the flush, and not
            // inside the show event itself.
            if (during_its_flush)
                QMetaObject::invokeMethod(popup, &QWidget::close, Qt::QueuedConnection);
            else
                drawn << popup;
        };

        QCOMPARE(stdout_of([this] { press(); }), roll == 6 ? grux_line : QByteArray());
        for (const QPointer<QWidget>& popup : std::as_const(drawn))
            if (popup)
                popup->close();
        QTest::qWait(400); // every timer has fired
        // On Wayland a closed window leaves with its next frame, a second at most.
        QTRY_VERIFY_WITH_TIMEOUT(open_windows(alarm_title).isEmpty(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(open_windows(password_title).size(), roll == 6 ? 1 : 0, 5000);
    }

    void password_is_shown_literally_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("markup") << QString::fromLatin1(password_starting_with("<b>Hi"));
        QTest::newRow("entity") << QString::fromLatin1(password_starting_with("&amp;"));
        QTest::newRow("mnemonic") << QString::fromLatin1(password_starting_with("&A"));
        // The C++ literal starts with a backslash followed by the letter n, not with a line break.
        QTest::newRow("escapes and quotes")
            << QString::fromLatin1(password_starting_with("\\n\"'{}@%"));
    }

    // Drawn exactly as a plain painter draws the characters: no markup, mnemonic or wrapping.
    void password_is_shown_literally()
    {
        QFETCH(QString, password);
        script.roll(1);
        script.password(password.toStdString());
        QImage drawn;
        QImage expected;
        shown.on_show = [&](QWidget* popup) {
            auto* label = popup->findChild<QLabel*>();
            // Applies the layout now, so that the label has its final geometry before it is
            // grabbed.
            popup->layout()->activate();
            drawn = label->grab().toImage();
            // Same size and pixel format as the grabbed image, so that only the drawing can
            // differ.
            expected = QImage(drawn.size(), drawn.format());
            expected.fill(label->palette().color(QPalette::Window));
            QPainter painter(&expected);
            painter.setFont(label->font());
            painter.setPen(label->palette().color(QPalette::WindowText));
            // Only alignment flags are passed, so the painter neither wraps the text nor treats an
            // ampersand as a mnemonic.
            painter.drawText(label->contentsRect(), int(label->alignment()), password);
        };

        press();
        // Two null images would compare equal, so this makes sure the pop-up was shown and
        // grabbed.
        QVERIFY(!drawn.isNull());
        QCOMPARE(drawn, expected);
    }
};

QTEST_MAIN(GenerateActionTest)
#include "generate_action_test.moc"
