#pragma once
// How a transparent web-view window draws, with or without a compositing
// manager: its view renders in software on an opaque backdrop (every update
// covers what was there) and the window takes the shape of what the page
// draws, read from the page's own snapshot after each repaint that shows
// something new near its edge or beyond (and once the page rests, after
// changes well inside it). Until a new shape is known the window keeps its
// last one, through resizes and hiding.
//
// Rendering with hardware acceleration, which a compositor would allow, costs
// the app and its web process far more memory than the small pages are worth;
// and WebKitGTK 2.50's software path blends each partial update over the
// previous frame wherever the page's pixels are not opaque (a faded text or a
// moved row would stay behind, and translucent areas would grow darker with
// every repaint), so a clear background cannot be used in either case.
//
// The shape goes straight to the X server: GDK would clip its repaints to a
// shape it knew of, and a page growing beyond its old shape would never be
// drawn.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <vector>

#include "desktop/framework/gtk/shown_pixels.h"
#include "desktop/framework/gtk/window_shape.h"

namespace tovlane::desktop {

class TranslucentDrawing {
 public:
  // Before the window is realized.
  TranslucentDrawing(GtkWindow* window, WebKitWebView* view);
  ~TranslucentDrawing();
  TranslucentDrawing(const TranslucentDrawing&) = delete;
  TranslucentDrawing& operator=(const TranslucentDrawing&) = delete;

  // Before the program moves and resizes the window to (x, y, width,
  // height) in points: the window manager shapes the window's frame after
  // the shape the window has when it gets there.
  void moving_to(int x, int y, int width, int height);

 private:
  static gboolean on_drawn(GtkWidget*, cairo_t*, gpointer self);
  static void on_realized(GtkWidget*, gpointer self);
  static void on_resized(GtkWidget*, GdkRectangle*, gpointer self);
  static gboolean on_configured(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static void on_snapshot(GObject* view, GAsyncResult* result, gpointer self);
  static gboolean on_settled(gpointer self);
  static void on_frame_painted(GdkFrameClock*, gpointer self);

  void render_on_backdrop();
  void take_snapshot(bool confirming = false);
  // Takes a snapshot at the view's next draw, or after the next frame.
  void read_after_drawing();
  bool stop_waiting_for_drawing();
  void confirm_later(guint after_ms);
  // Whether a change drawn at `changed` (device pixels) leaves the outline
  // last read as it is.
  bool outline_holds(const GdkRectangle& changed) const;
  void confirm_at_rest();
  // Shapes the window after a picture of the page; false when the picture
  // is of another size than the view's (from before a resize).
  bool apply(cairo_surface_t* image);
  void clear_shape();
  void set_shape(std::vector<ShapeRun> runs);
  void keep_outline_in_place();

  GtkWindow* window_;
  WebKitWebView* view_;
  GCancellable* snapshot_ = nullptr;  // the snapshot on its way, if any
  bool snapshot_again_ = false;       // the page drew while it was on its way
  // A change the page makes while the view draws for a snapshot can stay
  // undrawn (the web process schedules no update for it) until the page
  // changes again. Once the drawing has rested a moment, one more snapshot
  // confirms the outline: it reads the page as it is, and its own draw
  // brings any change left undrawn.
  bool confirming_ = false;  // the snapshot on its way is such a confirmation
  guint confirm_timer_ = 0;
  bool confirming_at_rest_ = false;  // the timer waits for the page to rest
  GdkFrameClock* frame_clock_ = nullptr;  // while a snapshot waits for the view to draw
  // Taking a snapshot makes the view draw its whole picture once more, and
  // a change of the page's may land in that same draw. A draw is news when
  // it shows other pixels than were there: without that the view would
  // snapshot itself for ever at rest, and with a timed guess a change drawn
  // along with the snapshot's own draw would be lost. Nor is a draw news
  // that shows just the page as the last snapshot read it, while no other
  // is on its way: the outline already is that page's (a repaint after a
  // hover often first shows a part, then the whole).
  ShownPixels shown_;
  std::optional<std::vector<ShapeRun>> shape_;  // as set on the X server; none: unshaped
  // The page's outline last read, and where the window stood then. A window
  // moved and resized in one step (a panel growing to the left) keeps the
  // old outline, until the new one is read, both where its corner went and
  // where the outline was on the screen: the hand over the panel stays over
  // it, and another application's drag there does not leave it. The window's
  // place and size are as its configure events tell them (corner in device
  // pixels, size in points), in the order the X server took the changes: a
  // reading of its own could fall between the window manager's steps.
  struct Place {
    GdkPoint corner{};
    int width = 0;
    int height = 0;
  };
  std::optional<std::vector<ShapeRun>> outline_;
  Place outline_place_;
  std::optional<GdkPoint> configured_;  // the corner the last configure event told
  std::optional<GdkPoint> heading_;  // where the program sends the window
  bool resized_since_outline_ = false;
  int width_ = 0;                               // the view's size last seen
  int height_ = 0;
};

}  // namespace tovlane::desktop
