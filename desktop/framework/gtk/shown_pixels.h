#pragma once
// What a widget has shown on the screen, pixel for pixel, as its draws left
// it: tells a draw that brings something new from one that paints again
// what was there.
#include <gtk/gtk.h>

namespace tovlane::desktop {

class ShownPixels {
 public:
  ShownPixels() = default;
  ~ShownPixels() { forget(); }
  ShownPixels(const ShownPixels&) = delete;
  ShownPixels& operator=(const ShownPixels&) = delete;

  // After `widget` has drawn through `cr` (in a handler run after its own):
  // keeps what the draw painted, and tells whether any of it differs from
  // what was shown there before. After `forget`, or at a new size, any
  // draw is news.
  bool take(GtkWidget* widget, cairo_t* cr);
  void forget();

 private:
  cairo_surface_t* shown_ = nullptr;  // the whole widget, in device pixels
};

}  // namespace tovlane::desktop
