#pragma once
// Tells its handlers every time a watched window is shown or hidden, from the
// windows' own "show" and "hide" signals. Main thread only.
#include <gtk/gtk.h>

#include <functional>
#include <vector>

namespace tovlane::desktop {

class ShownWatch {
 public:
  ShownWatch() = default;
  ~ShownWatch();
  ShownWatch(const ShownWatch&) = delete;
  ShownWatch& operator=(const ShownWatch&) = delete;

  // Follows the window until it is destroyed.
  void watch(GtkWindow* window);
  void on_change(std::function<void()> handler);

 private:
  static void on_shown_or_hidden(GtkWidget*, gpointer self);
  static void on_destroyed(GtkWidget* window, gpointer self);

  std::vector<GtkWindow*> windows_;
  std::vector<std::function<void()>> handlers_;
};

}  // namespace tovlane::desktop
