// SPDX-License-Identifier: MIT
// What the program shows, stated once for every test: titles, sizes, colours, counts and times.
#pragma once

#include <chrono>
#include <string>

namespace facts {

using std::chrono::milliseconds;

inline const std::string main_title = "Password Generator";
inline const std::string overload_title = "GRUX OVERLOAD ACTIVATED";
inline const std::string popup_title = "Your Password";
inline const std::string alarm_title = "GRUX!";
inline const std::string grux_line = "GRUX!\n";

inline constexpr int alarms_per_overload = 30;

inline constexpr int main_width = 500;
inline constexpr int main_height = 350;
inline constexpr int popup_width = 360;
inline constexpr int popup_height = 140;
inline constexpr int alarm_width = 420;
inline constexpr int alarm_height = 260;
// The middle of the button, from the main window's top edge; it keeps this distance at any size.
inline constexpr int button_middle = 90;

// Colours as 0xRRGGBB.
inline constexpr unsigned long main_background = 0x121212;
inline constexpr unsigned long heading_colour = 0xffffff;
inline constexpr unsigned long banner_text = 0xff0000;
inline constexpr unsigned long banner_background = 0x111111;
inline constexpr unsigned long popup_background = 0x1e1e1e;
inline constexpr unsigned long password_colour = 0x00ff88;
inline constexpr unsigned long alarm_background = 0x8b0000;
inline constexpr unsigned long alarm_text = 0xffffff;

inline constexpr milliseconds popup_delay{10};
inline constexpr milliseconds alarm_delay{250};

// Generous bounds for what takes milliseconds: the tests also run in the sanitizer build on a
// busy machine.
inline constexpr milliseconds response_bound{20'000};

} // namespace facts
