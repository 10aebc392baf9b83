#pragma once
// Test support: a small window of the test's own that offers texts to drag,
// as a browser or a file manager does, and xdotool runs that keep the main
// loop turning (the drag protocol needs both windows to answer).
#include <gtk/gtk.h>

#include <map>
#include <string>

#include <webkit2/webkit2.h>

#include "desktop/tests/gtk_test_support.h"

namespace tovlane::desktop::testing {

// A window at (`x`, `y`) whose whole area starts a drag of `texts` (target
// name → text; "text/uri-list" as a list of URIs, one a line). `drag`
// holds the drag once it has begun; `pressed` tells that a press reached it.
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
    g_signal_connect(box, "button-press-event", G_CALLBACK(on_press), this);
    gtk_widget_show_all(window_);
  }
  ~DragSource() { gtk_widget_destroy(window_); }
  DragSource(const DragSource&) = delete;
  DragSource& operator=(const DragSource&) = delete;

  GtkWidget* window() const { return window_; }
  GdkDragContext* drag = nullptr;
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
  static gboolean on_press(GtkWidget*, GdkEventButton*, gpointer self) {
    static_cast<DragSource*>(self)->pressed = true;
    return FALSE;
  }

  std::map<std::string, std::string> texts_;
  GtkWidget* window_ = nullptr;
};

// The root position of a widget's top-left corner.
inline GdkPoint origin_of(GtkWidget* widget) {
  GdkPoint point{0, 0};
  gdk_window_get_origin(gtk_widget_get_window(widget), &point.x, &point.y);
  return point;
}

// Runs xdotool with `args` while the main loop turns; true once it has ended.
inline bool xdotool(const std::string& args) {
  const std::string command = "xdotool " + args;
  gchar** argv = nullptr;
  if (!g_shell_parse_argv(command.c_str(), nullptr, &argv, nullptr)) return false;
  GPid pid = 0;
  const gboolean started = g_spawn_async(nullptr, argv, nullptr,
                                         static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                                         nullptr, nullptr, &pid, nullptr);
  g_strfreev(argv);
  if (!started) return false;
  bool ended = false;
  g_child_watch_add(pid, [](GPid child, gint, gpointer out) {
    g_spawn_close_pid(child);
    *static_cast<bool*>(out) = true;
  }, &ended);
  return spin_until([&] { return ended; });
}

// Drags from `source` onto the point (`x`, `y`) of `view` (from its top-left
// corner) and
// lets go: the pointer presses in the source, moves past the drag threshold,
// moves over the view until its page has seen the drag and the view's answer
// has reached the source, then lets go. Each step waits for the one before,
// so that the two windows' drag protocol always keeps up.
inline ::testing::AssertionResult drag_and_drop(DragSource& source, WebKitWebView* view, int x, int y) {
  if (!spin_until([&] { return gtk_widget_get_mapped(source.window()) && origin_of(source.window()).x > 0; }))
    return ::testing::AssertionFailure() << "the source did not show";
  if (!spin_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(view)) && origin_of(GTK_WIDGET(view)).x > 0; }))
    return ::testing::AssertionFailure() << "the view did not show";
  if (run_script(view, "window.__dragOver = false; document.addEventListener('dragover', () => { "
                       "window.__dragOver = true; }, true); return true;") != true)
    return ::testing::AssertionFailure() << "the page is not ready";
  const GdkPoint from = origin_of(source.window());
  const GdkPoint to = origin_of(GTK_WIDGET(view));
  auto at = [](int px, int py) { return " " + std::to_string(px) + " " + std::to_string(py); };
  xdotool("mousemove" + at(from.x + 20, from.y + 20) + " mousedown 1");
  if (!spin_until([&] { return source.pressed; })) return ::testing::AssertionFailure() << "the source saw no press";
  xdotool("mousemove" + at(from.x + 40, from.y + 30));
  if (!spin_until([&] { return source.drag != nullptr; })) return ::testing::AssertionFailure() << "no drag began";
  // Entering the view, then moving over it until the page has seen the drag.
  int step = 0;
  const bool seen = spin_until([&] {
    xdotool("mousemove" + at(to.x + x + step % 2, to.y + y));
    ++step;
    return run_script(view, "return window.__dragOver;") == true;
  });
  if (!seen) {
    xdotool("mouseup 1");
    return ::testing::AssertionFailure() << "the page saw no drag";
  }
  if (!spin_until([&] { return gdk_drag_context_get_selected_action(source.drag) != 0; })) {
    xdotool("mouseup 1");
    return ::testing::AssertionFailure() << "the view did not accept the drag";
  }
  xdotool("mouseup 1");
  return ::testing::AssertionSuccess();
}

}  // namespace tovlane::desktop::testing
