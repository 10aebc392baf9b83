#pragma once
// The frames of watched toplevels (the window manager's decoration
// included), asked of the X server once and kept until the window or its
// frame tells that it may have changed: a configure event of the window,
// mapping or unmapping, or a configure event of the window manager's frame
// around it. The frame's own events matter: during an interactive move the
// window manager moves only its frame, and tells the window where it went
// once, at the release. The pointer tick asks for the panels' frames 25
// times a second; at rest this costs no round trip. Main thread only.
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tovlane::desktop {

class FrameWatch {
 public:
  FrameWatch() = default;
  ~FrameWatch();
  FrameWatch(const FrameWatch&) = delete;
  FrameWatch& operator=(const FrameWatch&) = delete;

  // Keeps the window's frame from now on, until the window is destroyed.
  void watch(GtkWindow* window);
  // The frame of a realized window, in GDK's coordinates.
  GdkRectangle frame(GtkWindow* window);
  // The program has asked for a move or resize of its own.
  void forget(GtkWindow* window);
  // Called at every change a watched window tells of.
  void on_any_change(std::function<void()> handler) { changed_ = std::move(handler); }

 private:
  struct Watched {
    FrameWatch* owner;
    GtkWindow* window;
    std::optional<GdkRectangle> frame;
    // The window manager's frame around the window, whose moves we hear;
    // none while unknown, or when the window has no other frame.
    unsigned long outer = 0;
    bool outer_known = false;
    gulong handlers[4] = {};
  };
  static gboolean on_change(GtkWidget*, GdkEvent*, gpointer watched);
  static void on_destroy(GtkWidget*, gpointer watched);
  static GdkFilterReturn on_x_event(GdkXEvent* event, GdkEvent*, gpointer self);
  // Finds the window manager's frame around the window and listens to it.
  void follow_outer(Watched& watched);
  void stop_following(Watched& watched);
  void changed(Watched& watched);
  void unwatch(GtkWindow* window);

  std::map<GtkWindow*, std::unique_ptr<Watched>> watched_;
  std::function<void()> changed_;
  bool filtering_ = false;
};

}  // namespace tovlane::desktop
