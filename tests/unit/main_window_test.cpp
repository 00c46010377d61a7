// SPDX-License-Identifier: MIT
#include "shell/main_window.h"

#include "facts.h"
#include "scripted_draws.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

// Tests the main window by its layout, its colours and how it answers a key press. Before each
// test a new window is built, its heading and button are looked up by object name, and the window
// is shown and waited for; afterwards it is destroyed, so no resize or added widget carries over.
// Expected values come from the shared facts header, and geometry is checked against the size
// hints of the widgets. The last test builds a second window fed by scripted draws and checks that
// one key press consumes exactly what was scripted.
const QSize main_size(facts::main_width, facts::main_height);

// Renders the widget off screen and masks out the alpha byte, so the result compares directly with
// a 0xRRGGBB constant. `at` counts pixels of the grabbed image, which match widget coordinates
// only at a device pixel ratio of 1.
QRgb pixel(QWidget* widget, QPoint at)
{
    return widget->grab().toImage().pixel(at) & 0xffffff;
}

// Integer division drops the half pixel: a child 201 wide in a parent 900 wide gives 349. A child
// wider than its parent gives a negative offset, -25 for 201 in 150, so it overhangs on both
// sides.
int centred_left(const QWidget* child)
{
    return (child->parentWidget()->width() - child->width()) / 2;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    // Both pointers are borrowed from the window's object tree: they dangle once cleanup() has
    // run, until init() sets them again.
    QLabel* heading = nullptr;
    QPushButton* button = nullptr;

private slots:
    void init()
    {
        window = shell::make_main_window();
        heading = window->findChild<QLabel*>(QStringLiteral("heading"));
        button = window->findChild<QPushButton*>(QStringLiteral("generate_button"));
        // findChild() returns null if the name or the type doesn't match, so this stops before a
        // test can dereference it.
        QVERIFY(heading && button);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup() { window.reset(); }

    void starts_titled_at_its_size()
    {
        QCOMPARE(window->windowTitle().toStdString(), facts::main_title);
        QCOMPARE(window->size(), main_size);
        QCOMPARE(heading->text().toStdString(), facts::main_title);
        QCOMPARE(button->text().toStdString(), facts::button_text);
    }

    void keeps_its_stack_when_resized_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("as opened") << main_size;
        QTest::newRow("larger") << QSize(900, 700);
        QTest::newRow("smaller") << QSize(320, 160);
        QTest::newRow("narrower than the heading") << QSize(150, 100);
    }

    // The heading's margin, the heading, both margins, the button; at their natural sizes, centred.
    void keeps_its_stack_when_resized()
    {
        QFETCH(QSize, size);
        window->resize(size);
        // The window system may apply a resize later, so the size and the first position are
        // polled; the rest can then be compared at once.
        QTRY_COMPARE(window->size(), size);
        QTRY_COMPARE(heading->geometry().top(), facts::heading_margin);
        QCOMPARE(heading->size(), heading->sizeHint());
        QCOMPARE(heading->x(), centred_left(heading));
        // QRect::bottom() is top + height - 1, hence the + 1: a heading at 10 with height 20 has
        // bottom 29, and the next free row is 30. The two margins add up rather than collapse into
        // the larger.
        QCOMPARE(button->y(),
                 heading->geometry().bottom() + 1 + facts::heading_margin + facts::button_margin);
        QCOMPARE(button->size(), button->sizeHint());
        QCOMPARE(button->x(), centred_left(button));
    }

    // More banners than fit must neither squeeze the stack nor grow the window.
    void overflowing_banners_are_cut_off_at_the_bottom()
    {
        QList<QLabel*> banners;
        for (int i = 0; i < 25; ++i) {
            // The window is the parent and deletes the banners, so the list only borrows them.
            banners << new QLabel(QString::fromStdString(facts::overload_title), window.get());
            window->layout()->addWidget(banners.last());
        }
        // A child added to a window already on show becomes visible only once the event loop has
        // run.
        QTRY_VERIFY(banners.last()->isVisible());
        QTRY_COMPARE(banners.first()->y(), button->geometry().bottom() + 1 + facts::button_margin);
        for (qsizetype i = 1; i < banners.size(); ++i) {
            QCOMPARE(banners[i]->y(), banners[i - 1]->geometry().bottom() + 1);
            QCOMPARE(banners[i]->size(), banners[i]->sizeHint());
        }
        // Proves that the banners really did overflow; without it the size checks below could pass
        // with everything fitting.
        QVERIFY(banners.last()->y() > window->height());
        QCOMPARE(heading->size(), heading->sizeHint());
        QCOMPARE(button->size(), button->sizeHint());
        QCOMPARE(window->size(), main_size);
    }

    void draws_its_colours()
    {
        QCOMPARE(pixel(window.get(), {2, 2}), QRgb(facts::main_background));
        QCOMPARE(pixel(window.get(), {2, window->height() - 3}), QRgb(facts::main_background));
        QCOMPARE(pixel(heading, {0, 0}), QRgb(facts::main_background));
        const QImage text = heading->grab().toImage();
        bool white = false;
        // Scans the middle row until one pixel has the exact heading colour; antialiased edges are
        // blends and don't count.
        for (int x = 0; x < text.width() && !white; ++x)
            white = (text.pixel(x, text.height() / 2) & 0xffffff) == facts::heading_colour;
        QVERIFY2(white, "the heading shows no white text");
    }

    // Flat: the fill reaches the corner pixel, so no frame or bevel is drawn around it.
    void button_is_flat_and_lightens_while_pressed_data()
    {
        QTest::addColumn<bool>("down");
        QTest::addColumn<QRgb>("fill");
        QTest::newRow("released") << false << QRgb(facts::button_background);
        QTest::newRow("pressed") << true << QRgb(facts::button_active_background);
    }

    void button_is_flat_and_lightens_while_pressed()
    {
        QFETCH(bool, down);
        QFETCH(QRgb, fill);
        // setDown() changes only the look and emits neither pressed() nor clicked(), so nothing is
        // triggered here.
        button->setDown(down);
        QCOMPARE(pixel(button, {0, 0}), fill);
        QCOMPARE(pixel(button, {button->width() - 1, button->height() - 1}), fill);
        QCOMPARE(pixel(button, {button->width() / 2, 1}), fill);
    }

    void button_pads_its_text()
    {
        // Measured with the mnemonic flag, so that an ampersand marking a shortcut adds no width.
        const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        QCOMPARE(button->sizeHint(),
                 text + QSize(2 * facts::button_padding_across, 2 * facts::button_padding_down));
    }

    // A desktop may hand a key to a window that has just shown, before the toolkit has made the
    // window active and given its first widget the focus.
    void space_typed_as_it_shows_presses_the_button()
    {
        // Declared before the window because source() captures a pointer to this object, which
        // must outlive the window that draws from it.
        ScriptedDraws draws;
        // Draws are taken from the front of the queue, so the roll must be scripted before the
        // password.
        draws.roll(1);
        draws.password(password_starting_with(""));
        const std::unique_ptr<QWidget> fresh = shell::make_main_window(draws.source());
        fresh->show();
        // Sent to the native window rather than to the button, so the key has to find its own way
        // to the widget.
        QTest::keyClick(fresh->windowHandle(), Qt::Key_Space);
        QTRY_VERIFY(draws.used_up());
        // An empty queue alone would also fit a window that drew too much; this catches a draw
        // beyond the script or outside its bound.
        QVERIFY(!draws.misused());
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
