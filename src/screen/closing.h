// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

namespace screen {

// Destroys the top-level `window`: at once, or on Wayland hides it as soon as the compositor has
// shown its last frame, which takes at most one screen refresh (or a second, if the compositor
// shows no more frames of it), and destroys it a moment later.
// Destroying a window that is already on its way out does nothing more.
void destroy_window(QWidget& window);

// Has the top-level `window` destroyed once the user closes it, through destroy_window.
void destroy_when_closed(QWidget& window);

} // namespace screen
