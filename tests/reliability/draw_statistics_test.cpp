// SPDX-License-Identifier: MIT
// The kernel-fed draws on a large sample: the die's faces, each character over all passwords and
// at each of the 28 positions are uniform, and no password repeats a character.
//
// Thirty chi-square tests (faces, characters, 28 positions), each failing with probability 3e-8
// when the draws are right: a false failure with probability under 30 * 3e-8 = 9e-7 (Bonferroni).
// Critical values are the upper 3e-8 quantiles, from the regularised incomplete gamma function:
//   mpmath: findroot(lambda x: gammainc(k / 2, x / 2, inf, regularized=True) - 3e-8, ...)
#include "generation/random_draws.h"

#include <QTest>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

using namespace generation;

namespace {

constexpr double chi_square_5_critical = 43.45;   // 5 degrees of freedom
constexpr double chi_square_93_critical = 186.67; // 93 degrees of freedom

constexpr int rolls = 600000;
constexpr int passwords = 100000;
constexpr std::size_t alphabet = letters.size();

double chi_square(const std::vector<long>& counts, double expected)
{
    return std::accumulate(counts.begin(), counts.end(), 0.0, [&](double sum, long count) {
        return sum + (double(count) - expected) * (double(count) - expected) / expected;
    });
}

QByteArray figure(double statistic)
{
    return QByteArray::number(statistic, 'f', 2);
}

} // namespace

class DrawStatisticsTest : public QObject {
    Q_OBJECT

    // at_position[i][k]: how often letters[k] stood at position i; anywhere[k] summed over them.
    std::array<std::vector<long>, pw_length> at_position;
    std::vector<long> anywhere = std::vector<long>(alphabet);
    int passwords_with_a_repeat = 0;

private slots:
    void initTestCase()
    {
        at_position.fill(std::vector<long>(alphabet));
        for (int i = 0; i < passwords; ++i) {
            const std::string password = make_password();
            QCOMPARE(password.size(), pw_length);
            std::array<bool, 128> seen{};
            for (std::size_t position = 0; position < pw_length; ++position) {
                const std::size_t k = letters.find(password[position]);
                QVERIFY2(k != std::string_view::npos, password.c_str());
                passwords_with_a_repeat += seen[std::size_t(password[position])];
                seen[std::size_t(password[position])] = true;
                ++at_position[position][k];
                ++anywhere[k];
            }
        }
    }

    void faces_are_uniform()
    {
        std::vector<long> counts(dice.size());
        for (int i = 0; i < rolls; ++i)
            ++counts[std::size_t(roll_dice() - 1)];
        const double statistic = chi_square(counts, rolls / 6.0);
        QVERIFY2(statistic < chi_square_5_critical, figure(statistic));
    }

    // A password holds 28 of the 94 characters, so the counts are tied together: the plain
    // statistic, scaled by (N - 1) / (N (1 - p)) = 93 / 66, is chi-square with 93 degrees of
    // freedom (the covariance of one password's indicators is p (1 - p) N / (N - 1) (I - J / N)).
    void characters_are_uniform()
    {
        const double p = double(pw_length) / double(alphabet);
        const double statistic = chi_square(anywhere, passwords * p) * double(alphabet - 1) /
                                 (double(alphabet) * (1 - p));
        QVERIFY2(statistic < chi_square_93_critical, figure(statistic));
    }

    void each_position_is_uniform_data()
    {
        QTest::addColumn<int>("position");
        for (int position = 0; position < int(pw_length); ++position)
            QTest::addRow("position %d", position) << position;
    }

    void each_position_is_uniform()
    {
        QFETCH(int, position);
        const double statistic =
            chi_square(at_position[std::size_t(position)], double(passwords) / double(alphabet));
        QVERIFY2(statistic < chi_square_93_critical, figure(statistic));
    }

    void no_password_repeats_a_character() { QCOMPARE(passwords_with_a_repeat, 0); }
};

QTEST_GUILESS_MAIN(DrawStatisticsTest)
#include "draw_statistics_test.moc"
