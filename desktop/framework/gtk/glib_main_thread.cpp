#include "desktop/framework/gtk/glib_main_thread.h"

#include <glib.h>

#include <memory>

namespace tovlane::desktop {

namespace {

gboolean drain_queue(gpointer data) {
  static_cast<QueuedMainThread*>(data)->drain();
  return G_SOURCE_REMOVE;
}

}  // namespace

std::unique_ptr<QueuedMainThread> make_glib_main_thread() {
  auto self = std::make_shared<QueuedMainThread*>(nullptr);
  // g_idle_add is safe from any thread and wakes the loop.
  auto main = std::make_unique<QueuedMainThread>(
      [self] { g_idle_add_full(G_PRIORITY_DEFAULT, drain_queue, *self, nullptr); });
  *self = main.get();
  return main;
}

}  // namespace tovlane::desktop
