#pragma once
// A drop lands on what the page shows under the hand when it lets go. The
// web engine hands a drop to the element that its last drag motion found;
// when the page has replaced that element since (the panel opening under a
// hand that rests), the drop goes to a node outside the document and is
// lost, while the drag source is told that it succeeded. Reporting the drop
// point as one more motion first has the engine find the element there.
#include <gtk/gtk.h>

namespace tovlane::desktop {

// A "drag-drop" handler of a WebKitWebView, run before the view's own.
gboolean move_drag_to_drop_point(GtkWidget* view, GdkDragContext* drop, gint x, gint y, guint time, gpointer);

// GTK finds what a drag is over by the window's place, which it learns from
// the window manager's configure event, and by the view's size, which it
// learns only when it next lays the window out. For a moment after a panel
// grows to the left, the hand over it seems to be outside the view: GTK
// tells the view that the drag left and the source that a drop would be
// refused, and the drop is lost. A "configure-event" handler of a window
// whose whole area is `view` (the handler's data), run before the window's
// own: the view takes the window's new size at once.
gboolean size_view_with_window(GtkWidget* window, GdkEventConfigure* event, gpointer view);

}  // namespace tovlane::desktop
