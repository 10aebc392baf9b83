#include "desktop/framework/gtk/drop_point.h"

namespace tovlane::desktop {

gboolean move_drag_to_drop_point(GtkWidget* view, GdkDragContext* drop, gint x, gint y, guint time, gpointer) {
  // The engine sends the motion and then the drop to the page in that order,
  // so the drop finds the element the motion found.
  gboolean answered = FALSE;
  g_signal_emit_by_name(view, "drag-motion", drop, x, y, time, &answered);
  return FALSE;  // the view's own handler performs the drop
}

gboolean size_view_with_window(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  GtkWidget* view = GTK_WIDGET(data);
  GtkAllocation now{};
  gtk_widget_get_allocation(view, &now);
  if (!gtk_widget_get_realized(view) || (now.width == event->width && now.height == event->height)) return FALSE;
  GtkAllocation sized{0, 0, event->width, event->height};
  gtk_widget_size_allocate(view, &sized);
  return FALSE;  // the window lays itself out as ever
}

}  // namespace tovlane::desktop
