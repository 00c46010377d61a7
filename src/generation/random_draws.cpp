// SPDX-License-Identifier: MIT
#include "generation/random_draws.h"

#include <random>
#include <utility>

namespace generation {

std::size_t system_draw(std::size_t bound)
{
    // "getentropy" asks the kernel; the library's default would prefer the CPU's RDRAND.
    static std::random_device kernel("getentropy");
    // The distribution rejects out-of-range words, so no face or letter is favoured.
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(kernel);
}

int roll_dice(const UniformDraw& draw)
{
    return dice[draw(dice.size())];
}

std::string make_password(const UniformDraw& draw)
{
    // The first pw_length steps of a Fisher-Yates shuffle: a uniform draw without replacement.
    std::string pool(letters);
    for (std::size_t i = 0; i < pw_length; ++i)
        std::swap(pool[i], pool[i + draw(pool.size() - i)]);
    pool.resize(pw_length);
    return pool;
}

} // namespace generation
