#pragma once
// Test support: a small window that offers texts to drag, as a browser or a
// file manager does; used inside a test and by the drag source application.
#include <gtk/gtk.h>

#include <map>
#include <string>
#include <utility>

namespace tovlane::desktop::testing {

// A window at (`x`, `y`) whose whole area starts a drag of `texts` (target
// name → text; "text/uri-list" as a list of URIs, one a line). `drag`
// holds the drag from its beginning to its end. `shown` tells that the X
// server mapped it (a window manager maps it some time after GTK asks),
// `entered` that the pointer came over it and `pressed` that a press reached
// it: a press sent before the pointer was seen inside lands on whatever lay
// there.
class DragSource {
 public:
  DragSource(int x, int y, std::map<std::string, std::string> texts) : texts_(std::move(texts)) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), "Drag source");
    gtk_window_set_default_size(GTK_WINDOW(window_), 80, 40);
    gtk_window_move(GTK_WINDOW(window_), x, y);
    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window_), box);
    GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
    guint info = 0;
    for (const auto& [target, text] : texts_) gtk_target_list_add(targets, gdk_atom_intern(target.c_str(), FALSE), 0, info++);
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
    gtk_drag_source_set_target_list(box, targets);
    gtk_target_list_unref(targets);
    g_signal_connect(box, "drag-data-get", G_CALLBACK(on_data_get), this);
    g_signal_connect(box, "drag-begin", G_CALLBACK(on_begin), this);
    // A drag that nobody took ends with its context.
    g_signal_connect(box, "drag-end", G_CALLBACK(on_end), this);
    g_signal_connect(box, "button-press-event", G_CALLBACK(on_press), this);
    gtk_widget_add_events(box, GDK_ENTER_NOTIFY_MASK);
    g_signal_connect(box, "enter-notify-event", G_CALLBACK(on_enter), this);
    g_signal_connect(window_, "map-event", G_CALLBACK(on_map), this);
    gtk_widget_show_all(window_);
  }
  ~DragSource() { gtk_widget_destroy(window_); }
  DragSource(const DragSource&) = delete;
  DragSource& operator=(const DragSource&) = delete;

  GtkWidget* window() const { return window_; }
  GdkDragContext* drag = nullptr;
  bool shown = false;
  bool entered = false;
  bool pressed = false;

 private:
  static void on_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer self) {
    auto* source = static_cast<DragSource*>(self);
    gchar* target = gdk_atom_name(gtk_selection_data_get_target(data));
    auto found = source->texts_.find(target);
    g_free(target);
    if (found == source->texts_.end()) return;
    gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                           reinterpret_cast<const guchar*>(found->second.data()),
                           static_cast<gint>(found->second.size()));
  }
  static void on_begin(GtkWidget*, GdkDragContext* context, gpointer self) {
    static_cast<DragSource*>(self)->drag = context;
  }
  static void on_end(GtkWidget*, GdkDragContext*, gpointer self) { static_cast<DragSource*>(self)->drag = nullptr; }
  static gboolean on_map(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<DragSource*>(self)->shown = true;
    return FALSE;
  }
  static gboolean on_enter(GtkWidget*, GdkEventCrossing*, gpointer self) {
    static_cast<DragSource*>(self)->entered = true;
    return FALSE;
  }
  static gboolean on_press(GtkWidget*, GdkEventButton*, gpointer self) {
    static_cast<DragSource*>(self)->pressed = true;
    return FALSE;
  }

  std::map<std::string, std::string> texts_;
  GtkWidget* window_ = nullptr;
};

}  // namespace tovlane::desktop::testing
