#pragma once
// The window manager's frame around a window that has not shown yet, asked
// of the window manager (_NET_REQUEST_FRAME_EXTENTS), so that the window can
// be placed by its whole frame, title bar included, before it first shows.
// Main thread only.
#include <gtk/gtk.h>

namespace tovlane::desktop {

// Asks the window manager for the frame it would give the unmapped,
// decorated `window`, and waits a short while for the answer; from then on
// gdk_window_get_frame_extents includes that frame. Does nothing for a
// mapped or undecorated window, or without a window manager that answers.
void learn_frame_extents(GtkWindow* window);

}  // namespace tovlane::desktop
