#pragma once
// What a widget has shown on the screen, pixel for pixel, as its draws left
// it: tells a draw that brings something new from one that paints again
// what was there, or what the page was last read to be.
#include <gtk/gtk.h>

#include <optional>

namespace tovlane::desktop {

class ShownPixels {
 public:
  ShownPixels() = default;
  ~ShownPixels() { forget(); }
  ShownPixels(const ShownPixels&) = delete;
  ShownPixels& operator=(const ShownPixels&) = delete;

  // After `widget` has drawn through `cr` (in a handler run after its own):
  // keeps what the draw painted, and tells where (device pixels) it differs
  // from what was shown there before: nothing for a draw that is no news.
  // After `forget`, or at a new size, any draw is news of the whole widget.
  // With `read_is_latest` (no reading of the page on its way), a draw that
  // shows, where it painted, just what the page was last read to be (see
  // `read`) is no news either.
  std::optional<GdkRectangle> take(GtkWidget* widget, cairo_t* cr, bool read_is_latest);
  // What the page was read to be, as the widget would show it (a picture
  // of the whole widget in device pixels, taken over): a draw of the page
  // as it was read brings nothing the reading has not told.
  void read(cairo_surface_t* picture);
  // Whether the whole widget, as its draws left it, shows just the page as
  // last read (an area not drawn since the widget took its size shows
  // nothing).
  bool shows_read();
  void forget();

 private:
  // Whether the painted area differs from what `picture`, of the whole
  // widget (`whole_width` x `whole_height` device pixels), holds there.
  static bool differs(cairo_surface_t* painted, const GdkRectangle& drawn, int scale, cairo_surface_t* picture,
                      int whole_width, int whole_height);

  static cairo_surface_t* painted_area(cairo_t* cr, const GdkRectangle& drawn, int scale);
  std::optional<GdkRectangle> copy_changes(cairo_surface_t* painted, const GdkRectangle& drawn, int scale);

  cairo_surface_t* shown_ = nullptr;  // the whole widget, in device pixels
  cairo_surface_t* read_ = nullptr;   // the page as last read, the same way
};

}  // namespace tovlane::desktop
