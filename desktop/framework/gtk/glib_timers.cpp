#include "desktop/framework/gtk/glib_timers.h"

#include <glib.h>

namespace tovlane::desktop {

namespace {

gboolean run_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void free_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

Timers::Id GlibTimers::after(std::chrono::milliseconds delay, std::function<void()> task) {
  // g_timeout_add is safe from any thread; the default context runs it.
  const guint ms = delay.count() < 0 ? 0 : static_cast<guint>(delay.count());
  auto guarded = [alive = std::weak_ptr<bool>(alive_), task = std::move(task)] {
    if (alive.lock()) task();
  };
  return g_timeout_add_full(G_PRIORITY_DEFAULT, ms, run_once, new std::function<void()>(std::move(guarded)),
                            free_task);
}

void GlibTimers::cancel(Id id) {
  // GLib numbers its sources onwards, so a timer that ran is not found.
  const auto source_id = static_cast<guint>(id);
  if (source_id == 0 || source_id != id) return;
  if (GSource* source = g_main_context_find_source_by_id(nullptr, source_id)) g_source_destroy(source);
}

}  // namespace tovlane::desktop
