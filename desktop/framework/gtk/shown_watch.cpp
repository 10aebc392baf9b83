/*
 * Passes the show and hide signals of several windows to one list of handlers, without saying
 * which window changed. The windows are held without a reference, so `on_destroyed` drops each
 * before its pointer goes stale, and the destructor disconnects those still listed.
 */
#include "desktop/framework/gtk/shown_watch.h"

#include <algorithm>

namespace tovlane::desktop {

ShownWatch::~ShownWatch() {
  for (GtkWindow* window : windows_) g_signal_handlers_disconnect_by_data(window, this);
}

void ShownWatch::watch(GtkWindow* window) {
  // A second set of connections would run every handler twice per signal.
  if (std::find(windows_.begin(), windows_.end(), window) != windows_.end()) return;
  windows_.push_back(window);
  g_signal_connect(window, "show", G_CALLBACK(on_shown_or_hidden), this);
  g_signal_connect(window, "hide", G_CALLBACK(on_shown_or_hidden), this);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroyed), this);
}

void ShownWatch::on_change(std::function<void()> handler) { handlers_.push_back(std::move(handler)); }

void ShownWatch::on_shown_or_hidden(GtkWidget*, gpointer data) {
  // A copy: a handler may add another.
  const std::vector<std::function<void()>> handlers = static_cast<ShownWatch*>(data)->handlers_;
  for (const auto& handler : handlers) handler();
}

void ShownWatch::on_destroyed(GtkWidget* window, gpointer data) {
  auto* self = static_cast<ShownWatch*>(data);
  g_signal_handlers_disconnect_by_data(window, self);
  std::erase(self->windows_, GTK_WINDOW(window));
}

}  // namespace tovlane::desktop
