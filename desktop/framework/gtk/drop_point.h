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

}  // namespace tovlane::desktop
