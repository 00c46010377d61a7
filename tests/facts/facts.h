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
// The heading reads as the main window's first title, the banner as the overload's title.
inline const std::string button_text = "Generate Password";
inline const std::string alarm_words = "GRUX GRUX GRUX GRUX!";

inline constexpr int die_faces = 6;
inline constexpr int password_length = 28;
// The printable ASCII characters, space left out.
inline constexpr char first_letter = 0x21;
inline constexpr char last_letter = 0x7e;
inline constexpr int letter_count = last_letter - first_letter + 1;

inline constexpr int alarms_per_overload = 30;

inline constexpr int main_width = 500;
inline constexpr int main_height = 350;
inline constexpr int popup_width = 360;
inline constexpr int popup_height = 140;
inline constexpr int alarm_width = 420;
inline constexpr int alarm_height = 260;
// The middle of the button, from the main window's top edge; it keeps this distance at any size.
inline constexpr int button_middle = 90;
// The stack's margins above and below the heading and the button; the banners have none.
inline constexpr int heading_margin = 20;
inline constexpr int button_margin = 10;
// The button's inner spacing, left and right of its text and above and below it.
inline constexpr int button_padding_across = 10;
inline constexpr int button_padding_down = 5;

// Colours as 0xRRGGBB.
inline constexpr unsigned long main_background = 0x121212;
inline constexpr unsigned long heading_colour = 0xffffff;
inline constexpr unsigned long button_background = 0x333333;
inline constexpr unsigned long button_active_background = 0x555555;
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
