// SPDX-License-Identifier: MIT
// How the screen recorder tells that one of the program's windows is on the screen.
#pragma once

#include "screen_recorder.h"

namespace x11 {

// `shown`: mostly `background`, `text` in full colour, and not as the area was before the window
// was mapped, when a window just like it may have been there already. `visible`: a hundredth of
// the area nearer `background` or `text` than before, as the first frame of a fade or a scaling
// shows it.
ScreenTests window_tests(unsigned long background, unsigned long text);

} // namespace x11
