// SPDX-License-Identifier: MIT
// The two random decisions of a press: the roll of the die and the password.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace generation {

inline constexpr std::size_t pw_length = 28;

inline constexpr std::array dice{1, 2, 3, 4, 5, 6};

// Every printable ASCII character but the space; the semicolon stands before the colon.
inline constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "abcdefghijklmnopqrstuvwxyz"
                                            "0123456789"
                                            "!\"#$%&'()*+,-./;:<=>?@[\\]^_`{|}~";

// A source of draws: returns an integer in [0, bound), each value equally likely; bound > 0.
using UniformDraw = std::function<std::size_t(std::size_t bound)>;

// The kernel's cryptographic generator (getrandom), mapped to [0, bound) without bias.
std::size_t system_draw(std::size_t bound);

// One face of `dice`, each with probability 1/6.
int roll_dice(const UniformDraw& draw = system_draw);

// `pw_length` different entries of `letters` in the order drawn; every such sequence is equally
// likely.
std::string make_password(const UniformDraw& draw = system_draw);

} // namespace generation
