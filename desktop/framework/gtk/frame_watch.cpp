#include "desktop/framework/gtk/frame_watch.h"

#include <utility>

#include "desktop/framework/gtk/steady_reading.h"

// Last: the X11 headers define macros that clash with other headers.
#include <gdk/gdkx.h>

namespace tovlane::desktop {

namespace {

// The window's ancestor just below the root: the window manager's frame
// around it, or the window itself when nothing reparented it. 0 when the
// window has gone.
Window outermost(Display* display, Window window) {
  Window at = window;
  for (;;) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, at, &root, &parent, &children, &count) == 0) return 0;
    if (children != nullptr) XFree(children);
    if (parent == 0 || parent == root) return at;
    at = parent;
  }
}

}  // namespace

FrameWatch::~FrameWatch() {
  while (!watched_.empty()) unwatch(watched_.begin()->first);
  if (filtering_) gdk_window_remove_filter(nullptr, on_x_event, this);
}

void FrameWatch::watch(GtkWindow* window) {
  if (watched_.count(window) != 0) return;
  if (!filtering_) {
    // The frames' events reach no GDK window: only a filter for all sees them.
    gdk_window_add_filter(nullptr, on_x_event, this);
    filtering_ = true;
  }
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
  Watched* watched = found != watched_.end() ? found->second.get() : nullptr;
  if (watched != nullptr && watched->frame) return *watched->frame;
  // Listening first: a move between the reading and the listening would
  // leave a stale frame kept.
  if (watched != nullptr && !watched->outer_known) follow_outer(*watched);
  // GDK reads the size and the place in separate requests: while the window
  // manager resizes and moves the window, one reading can mix the size from
  // before with the place from after (a growing panel read at its new place
  // with its old size, the pointer over it taken for outside).
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  const GdkRectangle frame = read_until_steady([native] {
    GdkRectangle read{};
    gdk_window_get_frame_extents(native, &read);
    return read;
  }, [](const GdkRectangle& a, const GdkRectangle& b) { return gdk_rectangle_equal(&a, &b) != FALSE; });
  if (watched != nullptr) watched->frame = frame;
  return frame;
}

void FrameWatch::forget(GtkWindow* window) {
  if (auto found = watched_.find(window); found != watched_.end()) found->second->frame.reset();
}

void FrameWatch::follow_outer(Watched& watched) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(watched.window));
  if (native == nullptr || !GDK_IS_X11_WINDOW(native)) return;
  stop_following(watched);
  Display* display = GDK_WINDOW_XDISPLAY(native);
  const Window own = GDK_WINDOW_XID(native);
  GdkDisplay* gdk = gdk_window_get_display(native);
  gdk_x11_display_error_trap_push(gdk);
  const Window outer = outermost(display, own);
  // Another client's window: our selection on it is ours alone.
  if (outer != 0 && outer != own) XSelectInput(display, outer, StructureNotifyMask);
  const bool failed = gdk_x11_display_error_trap_pop(gdk) != 0;
  if (outer == 0 || failed) return;  // gone: asked again at the next reading
  watched.outer = outer != own ? outer : 0;
  watched.outer_known = true;
}

void FrameWatch::stop_following(Watched& watched) {
  const unsigned long outer = std::exchange(watched.outer, 0);
  watched.outer_known = false;
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(watched.window));
  if (outer == 0 || native == nullptr || !GDK_IS_X11_WINDOW(native)) return;
  GdkDisplay* gdk = gdk_window_get_display(native);
  gdk_x11_display_error_trap_push(gdk);
  XSelectInput(GDK_WINDOW_XDISPLAY(native), outer, NoEventMask);
  gdk_x11_display_error_trap_pop_ignored(gdk);  // the frame may have gone
}

void FrameWatch::changed(Watched& watched) {
  watched.frame.reset();
  if (changed_) changed_();
}

gboolean FrameWatch::on_change(GtkWidget*, GdkEvent* event, gpointer data) {
  auto* watched = static_cast<Watched*>(data);
  // The window manager frames a window anew when it maps it.
  if (event->type != GDK_CONFIGURE) watched->outer_known = false;
  watched->owner->changed(*watched);
  return FALSE;  // the window's own handlers still run
}

GdkFilterReturn FrameWatch::on_x_event(GdkXEvent* x_event, GdkEvent*, gpointer data) {
  auto* self = static_cast<FrameWatch*>(data);
  const auto* event = static_cast<const XEvent*>(x_event);
  for (auto& [window, watched] : self->watched_) {
    switch (event->type) {
      case ConfigureNotify:
        if (watched->outer != 0 && event->xconfigure.window == watched->outer) self->changed(*watched);
        break;
      case DestroyNotify:
        if (watched->outer != 0 && event->xdestroywindow.window == watched->outer) {
          watched->outer = 0;
          watched->outer_known = false;
          self->changed(*watched);
        }
        break;
      case ReparentNotify: {
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(watched->window));
        if (native != nullptr && GDK_IS_X11_WINDOW(native) && event->xreparent.window == GDK_WINDOW_XID(native)) {
          watched->outer_known = false;
          self->changed(*watched);
        }
        break;
      }
      default:
        break;
    }
  }
  return GDK_FILTER_CONTINUE;  // the event goes on to GDK as ever
}

void FrameWatch::on_destroy(GtkWidget*, gpointer data) {
  auto* watched = static_cast<Watched*>(data);
  watched->owner->unwatch(watched->window);  // deletes watched
}

void FrameWatch::unwatch(GtkWindow* window) {
  auto found = watched_.find(window);
  if (found == watched_.end()) return;
  stop_following(*found->second);
  for (gulong handler : found->second->handlers) g_signal_handler_disconnect(window, handler);
  watched_.erase(found);
}

}  // namespace tovlane::desktop
