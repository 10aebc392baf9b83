#pragma once
// Test support: dragging from a `DragSource` of the test's own, with xdotool
// runs that keep the main loop turning (the drag protocol needs both windows
// to answer).
#include <gtk/gtk.h>

#include <map>
#include <string>

#include <webkit2/webkit2.h>

#include "desktop/tests/drag_source_window.h"
#include "desktop/tests/gtk_test_support.h"

namespace tovlane::desktop::testing {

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
  if (!spin_until([&] { return source.shown; })) return ::testing::AssertionFailure() << "the source did not show";
  if (run_script(view, "window.__dragOver = false; document.addEventListener('dragover', () => { "
                       "window.__dragOver = true; }, true); return true;") != true)
    return ::testing::AssertionFailure() << "the page is not ready";
  const GdkPoint from = origin_of(source.window());
  const GdkPoint to = origin_of(GTK_WIDGET(view));
  auto at = [](int px, int py) { return " " + std::to_string(px) + " " + std::to_string(py); };
  int nudge = 0;
  if (!spin_until([&] {
        xdotool("mousemove" + at(from.x + 20 + nudge++ % 2, from.y + 20));
        return source.entered;
      }))
    return ::testing::AssertionFailure() << "the pointer never came over the source";
  xdotool("mousedown 1");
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
  if (!spin_until([&] { return source.drag != nullptr && gdk_drag_context_get_selected_action(source.drag) != 0; })) {
    xdotool("mouseup 1");
    return ::testing::AssertionFailure() << "the view did not accept the drag";
  }
  xdotool("mouseup 1");
  return ::testing::AssertionSuccess();
}

}  // namespace tovlane::desktop::testing
