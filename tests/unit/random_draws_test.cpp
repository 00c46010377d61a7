// SPDX-License-Identifier: MIT
#include "facts.h"
#include "generation/random_draws.h"
#include "scripted_draws.h"

#include <QTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>

using namespace generation;

namespace {

// Tests the dice roll and the password generator in two ways. Scripted draws check the exact
// mapping from draws to results, together with the bound asked for at each draw. The default
// source is then sampled many times to check that results are well formed and evenly spread. The
// statistical limits are set so wide that a uniform source practically never fails them.
bool distinct(const std::string& text)
{
    return std::set<char>(text.begin(), text.end()).size() == text.size();
}

} // namespace

class RandomDrawsTest : public QObject {
    Q_OBJECT

private slots:
    void alphabet_is_printable_ascii_without_space()
    {
        QCOMPARE(letters.size(), std::size_t(facts::letter_count));
        std::string sorted(letters);
        std::sort(sorted.begin(), sorted.end());
        std::string printable;
        for (char c = facts::first_letter; c <= facts::last_letter; ++c)
            printable += c;
        // Equality with the ascending range rules out missing, foreign and repeated characters in
        // one comparison.
        QCOMPARE(sorted, printable);
        // ASCII has ':' before ';', so this fails if the alphabet is ever stored in sorted order.
        QVERIFY(letters.find(';') < letters.find(':'));
    }

    void roll_maps_each_draw_to_a_face_data()
    {
        QTest::addColumn<int>("face");
        for (int face : dice)
            QTest::addRow("face %d", face) << face;
    }

    void roll_maps_each_draw_to_a_face()
    {
        QFETCH(int, face);
        ScriptedDraws script;
        // Face 4 is queued as draw 3, so the roll has to add the 1 back.
        script.roll(face);
        QCOMPARE(roll_dice(script.source()), face);
        // One entry means exactly one draw was made, with the number of faces as its bound.
        QCOMPARE(script.bounds(), std::vector<std::size_t>{facts::die_faces});
        QVERIFY(!script.misused());
    }

    void password_follows_the_draws_data()
    {
        QTest::addColumn<QString>("password");
        // The two ends of the alphabet reach the extreme draws. The first letters need draw 0
        // every time; the last ones need 66 every time, which at the final draw, with bound 67, is
        // the largest value allowed.
        QTest::newRow("first letters") << QString::fromLatin1(letters.substr(0, pw_length));
        QTest::newRow("last letters")
            << QString::fromLatin1(letters.substr(letters.size() - pw_length));
        QTest::newRow("markup and escapes")
            << QString::fromLatin1(password_starting_with("<b>&\\\"'{}@"));
        QTest::newRow("tilde first") << QString::fromLatin1(password_starting_with("~A"));
    }

    // Each of the 94 * 93 * ... * 67 ordered choices comes from exactly one sequence of draws, one
    // from each bound: with uniform draws, every password is equally likely.
    void password_follows_the_draws()
    {
        QFETCH(QString, password);
        ScriptedDraws script;
        script.password(password.toStdString());
        QCOMPARE(QString::fromStdString(make_password(script.source())), password);
        std::vector<std::size_t> expected_bounds;
        // The vector's size ends the loop, while `left` falls by one per character taken: 94, 93
        // and so on down to 67.
        for (std::size_t left = letters.size(); expected_bounds.size() < pw_length; --left)
            expected_bounds.push_back(left);
        QCOMPARE(script.bounds(), expected_bounds);
        QVERIFY(!script.misused());
    }

    void system_passwords_are_well_formed()
    {
        std::set<std::string> seen;
        for (int i = 0; i < 2000; ++i) {
            const std::string password = make_password();
            QCOMPARE(password.size(), std::size_t(facts::password_length));
            QVERIFY2(distinct(password), password.c_str());
            QVERIFY2(std::all_of(password.begin(), password.end(),
                                 [](char c) { return letters.find(c) != std::string::npos; }),
                     password.c_str());
            seen.insert(password);
        }
        // With more than 67^28 possible passwords, a repeat among 2000 points to a broken source,
        // not to chance.
        QCOMPARE(seen.size(), std::size_t(2000));
    }

    // Chi-square with 5 degrees of freedom; 40.86 is exceeded with probability 1e-7.
    void faces_are_uniform()
    {
        constexpr int rolls = 60000;
        std::array<int, facts::die_faces> counts{};
        for (int i = 0; i < rolls; ++i) {
            const int face = roll_dice();
            // Must come before the count: a failed check returns from the test, so a face out of
            // range never indexes the array.
            QVERIFY(face >= 1 && face <= facts::die_faces);
            ++counts[std::size_t(face - 1)];
        }
        // Each face is expected 10000 times, and a count of 10100 adds 100^2 / 10000 = 1 to the
        // sum.
        double chi_square = 0;
        for (int count : counts)
            chi_square += std::pow(count - rolls / double(facts::die_faces), 2) /
                          (rolls / double(facts::die_faces));
        QVERIFY2(chi_square < 40.86, qPrintable(QString::number(chi_square)));
    }

    // Each character turns up in a password with probability 28/94. By Hoeffding's inequality a
    // count strays 231 from its mean over 5000 passwords with probability under 1e-7 / 94.
    void characters_are_uniform()
    {
        constexpr int passwords = 5000;
        // Indexed by character code; 128 entries cover ASCII, which holds the whole alphabet.
        std::array<int, 128> counts{};
        for (int i = 0; i < passwords; ++i)
            for (char c : make_password())
                ++counts[std::size_t(c)];
        // About 1489.4, so counts from 1259 to 1720 pass. A password never repeats a character and
        // thus adds at most 1 to each count, which the bound above relies on.
        const double mean = passwords * double(pw_length) / double(letters.size());
        for (char c : letters)
            QVERIFY2(
                std::abs(counts[std::size_t(c)] - mean) < 231,
                qPrintable(QStringLiteral("%1 drawn %2 times").arg(c).arg(counts[std::size_t(c)])));
    }
};

// Runs without a GUI application object, so this test needs no display.
QTEST_GUILESS_MAIN(RandomDrawsTest)
#include "random_draws_test.moc"
