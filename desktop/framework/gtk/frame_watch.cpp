#include "desktop/framework/gtk/frame_watch.h"

namespace tovlane::desktop {

FrameWatch::~FrameWatch() {
  while (!watched_.empty()) unwatch(watched_.begin()->first);
}

void FrameWatch::watch(GtkWindow* window) {
  if (watched_.count(window) != 0) return;
  auto watched = std::make_unique<Watched>(Watched{this, window, std::nullopt});
  gpointer data = watched.get();
  watched->handlers[0] = g_signal_connect(window, "configure-event", G_CALLBACK(on_change), data);
  watched->handlers[1] = g_signal_connect(window, "map-event", G_CALLBACK(on_change), data);
  watched->handlers[2] = g_signal_connect(window, "unmap-event", G_CALLBACK(on_change), data);
  watched->handlers[3] = g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), data);
  watched_[window] = std::move(watched);
}

GdkRectangle FrameWatch::frame(GtkWindow* window) {
  auto found = watched_.find(window);
  std::optional<GdkRectangle>* kept = found != watched_.end() ? &found->second->frame : nullptr;
  if (kept != nullptr && *kept) return **kept;
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(window)), &frame);
  if (kept != nullptr) *kept = frame;
  return frame;
}

void FrameWatch::forget(GtkWindow* window) {
  if (auto found = watched_.find(window); found != watched_.end()) found->second->frame.reset();
}

gboolean FrameWatch::on_change(GtkWidget*, GdkEvent*, gpointer data) {
  auto* watched = static_cast<Watched*>(data);
  watched->frame.reset();
  if (watched->owner->changed_) watched->owner->changed_();
  return FALSE;  // the window's own handlers still run
}

void FrameWatch::on_destroy(GtkWidget*, gpointer data) {
  auto* watched = static_cast<Watched*>(data);
  watched->owner->unwatch(watched->window);  // deletes watched
}

void FrameWatch::unwatch(GtkWindow* window) {
  auto found = watched_.find(window);
  if (found == watched_.end()) return;
  for (gulong handler : found->second->handlers) g_signal_handler_disconnect(window, handler);
  watched_.erase(found);
}

}  // namespace tovlane::desktop
