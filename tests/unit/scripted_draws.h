// SPDX-License-Identifier: MIT
// A scripted source of draws, so that a test can ask for a given roll or password.
#pragma once

#include "generation/random_draws.h"

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// `head` (distinct characters), filled up to pw_length from `letters` in stored order.
inline std::string password_starting_with(std::string_view head)
{
    std::string password(head);
    for (char c : generation::letters)
        if (password.size() < generation::pw_length && password.find(c) == std::string::npos)
            password += c;
    return password;
}

class ScriptedDraws {
public:
    // Queues the draw that rolls `face`.
    void roll(int face) { queue_.push_back(std::size_t(face - 1)); }

    // Queues the draws that make `password` (distinct entries of `letters`), found by replaying
    // the draw without replacement over the alphabet.
    void password(std::string_view password)
    {
        std::string pool(generation::letters);
        for (std::size_t i = 0; i < password.size(); ++i) {
            const std::size_t at = pool.find(password[i], i);
            if (at == std::string::npos) { // not in the alphabet, or repeated
                misused_ = true;
                return;
            }
            queue_.push_back(at - i);
            std::swap(pool[i], pool[at]);
        }
    }

    generation::UniformDraw source()
    {
        return [this](std::size_t bound) { return next(bound); };
    }

    // The bounds asked for, in order.
    const std::vector<std::size_t>& bounds() const { return bounds_; }
    // True once a draw was asked for that was not scripted, or did not fit its bound.
    bool misused() const { return misused_; }
    bool used_up() const { return queue_.empty(); }

private:
    std::size_t next(std::size_t bound)
    {
        bounds_.push_back(bound);
        if (queue_.empty() || queue_.front() >= bound) {
            misused_ = true;
            return 0;
        }
        const std::size_t value = queue_.front();
        queue_.pop_front();
        return value;
    }

    std::deque<std::size_t> queue_;
    std::vector<std::size_t> bounds_;
    bool misused_ = false;
};
