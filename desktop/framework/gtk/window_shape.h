#pragma once
// A window's shape from what its page draws: where a window cannot be
// translucent (no compositing manager), it shows the pixels the page covers
// and nothing around them.
#include <cairo.h>

#include <vector>

namespace tovlane::desktop {

// A pixel that is at least this opaque (of 255) belongs to the shape: the
// dimmed controls of a page (40 % of a 95 % fill) stay in, soft shadows
// (25 % at most) stay out.
inline constexpr unsigned char kShapeMinAlpha = 85;

struct ShapeRun {
  int x = 0;
  int y = 0;
  int width = 0;
  bool operator==(const ShapeRun&) const = default;
};

// The runs of pixels, row by row from the top and left to right, of a window
// `width` x `height` pixels whose content is `image` (an ARGB32 image surface,
// scaled to the window where the sizes differ) that are at least
// kShapeMinAlpha opaque.
std::vector<ShapeRun> opaque_runs(cairo_surface_t* image, int width, int height);

// A rectangle of a window's pixels.
struct ShapeArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Whether `runs` (as opaque_runs gives them) hold every pixel of `area` and
// every pixel up to `margin` pixels around it.
bool holds_with_margin(const std::vector<ShapeRun>& runs, const ShapeArea& area, int margin);

struct ShapeOffset {
  int dx = 0;
  int dy = 0;
};

// The copies of `runs` moved by each of `offsets`, joined, in the same order
// (row by row, left to right); runs that touch or overlap on a row are made one.
std::vector<ShapeRun> joined_copies(const std::vector<ShapeRun>& runs, const std::vector<ShapeOffset>& offsets);

}  // namespace tovlane::desktop
