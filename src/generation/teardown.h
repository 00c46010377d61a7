// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

namespace generation {

// Destroys the top-level `window`: at once, or on Wayland hides it as soon as the compositor has
// shown its last frame, which takes at most one screen refresh (or a second, if the compositor
// shows no more frames of it), and destroys it a moment later.
void destroy_window(QWidget& window);

} // namespace generation
