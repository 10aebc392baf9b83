#include "desktop/framework/gtk/drop_point.h"

namespace tovlane::desktop {

gboolean move_drag_to_drop_point(GtkWidget* view, GdkDragContext* drop, gint x, gint y, guint time, gpointer) {
  // The engine sends the motion and then the drop to the page in that order,
  // so the drop finds the element the motion found.
  gboolean answered = FALSE;
  g_signal_emit_by_name(view, "drag-motion", drop, x, y, time, &answered);
  return FALSE;  // the view's own handler performs the drop
}

}  // namespace tovlane::desktop
