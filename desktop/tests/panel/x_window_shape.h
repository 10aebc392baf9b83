#pragma once
// A window's bounding shape as the X server holds it (what a user sees and
// clicks), and whether it is the outline a picture of its page draws.
#include <cairo.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/framework/gtk/window_shape.h"

// Last: the X11 headers define macros that clash with GoogleTest.
#include <gdk/gdkx.h>
#include <X11/extensions/shape.h>

namespace tovlane::desktop::testing {

// One flag a pixel, row by row, of a window's device pixels: inside its shape.
struct XShapeMask {
  int width = 0;
  int height = 0;
  int rectangles = 0;
  std::vector<bool> inside;
  bool contains(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && inside[static_cast<size_t>(y) * width + x];
  }
};

// An unshaped window is all inside.
inline XShapeMask x_shape_of(GtkWindow* window) {
  XShapeMask mask;
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  if (native == nullptr) return mask;
  Display* display = GDK_WINDOW_XDISPLAY(native);
  const Window xid = GDK_WINDOW_XID(native);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, xid, &attributes) == 0) return mask;
  mask.width = attributes.width;
  mask.height = attributes.height;
  mask.inside.assign(static_cast<size_t>(mask.width) * mask.height, false);
  int count = 0;
  int ordering = 0;
  XRectangle* rects = XShapeGetRectangles(display, xid, ShapeBounding, &count, &ordering);
  mask.rectangles = count;
  for (int i = 0; i < count; ++i)
    for (int y = std::max(0, int{rects[i].y}); y < std::min(mask.height, rects[i].y + int{rects[i].height}); ++y)
      for (int x = std::max(0, int{rects[i].x}); x < std::min(mask.width, rects[i].x + int{rects[i].width}); ++x)
        mask.inside[static_cast<size_t>(y) * mask.width + x] = true;
  if (rects != nullptr) XFree(rects);
  return mask;
}

// How the shape departs from the outline `page` (a picture of the page as it
// draws now, any scale) draws in the window: pixels the page covers that
// fall outside, and pixels it leaves clear that lie inside. A pixel whose
// alpha lies near the shape's threshold may fall on either side (two
// pictures of one page may round it differently). Empty when it fits.
inline std::string shape_misfit(const XShapeMask& shape, cairo_surface_t* page) {
  constexpr int kNearTheEdge = 40;
  if (page == nullptr || shape.width <= 0 || shape.height <= 0) return "no picture or no window";
  cairo_surface_flush(page);
  const int image_width = cairo_image_surface_get_width(page);
  const int image_height = cairo_image_surface_get_height(page);
  const int stride = cairo_image_surface_get_stride(page);
  const unsigned char* data = cairo_image_surface_get_data(page);
  long left_out = 0;
  long let_in = 0;
  for (int y = 0; y < shape.height; ++y)
    for (int x = 0; x < shape.width; ++x) {
      const int px = static_cast<int>(static_cast<int64_t>(x) * image_width / shape.width);
      const int py = static_cast<int>(static_cast<int64_t>(y) * image_height / shape.height);
      uint32_t argb;
      std::memcpy(&argb, data + static_cast<ptrdiff_t>(py) * stride + px * 4, sizeof argb);
      const int alpha = static_cast<int>(argb >> 24);
      if (alpha >= kShapeMinAlpha + kNearTheEdge && !shape.contains(x, y)) ++left_out;
      if (alpha < kShapeMinAlpha - kNearTheEdge && shape.contains(x, y)) ++let_in;
    }
  if (left_out == 0 && let_in == 0) return "";
  return std::to_string(left_out) + " pixels drawn outside the shape, " + std::to_string(let_in) +
         " clear inside it (" + std::to_string(shape.rectangles) + " rectangles, window " +
         std::to_string(shape.width) + " x " + std::to_string(shape.height) + ", picture " +
         std::to_string(image_width) + " x " + std::to_string(image_height) + ")";
}

}  // namespace tovlane::desktop::testing
