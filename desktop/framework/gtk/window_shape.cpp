/*
 * Turns a page's picture into horizontal runs of sufficiently opaque pixels and works on such
 * lists. opaque_runs makes them in row order, left to right, with a gap between runs on the same
 * row; holds_with_margin relies on that order and those gaps, and joined_copies restores both
 * after moving runs about.
 */
#include "desktop/framework/gtk/window_shape.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>

namespace tovlane::desktop {

std::vector<ShapeRun> opaque_runs(cairo_surface_t* image, int width, int height) {
  std::vector<ShapeRun> runs;
  // Only ARGB32 can be read as below; another surface gives no runs, just as a fully clear picture
  // does.
  if (cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32)
    return runs;
  cairo_surface_flush(image);
  const int image_width = cairo_image_surface_get_width(image);
  const int image_height = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  if (data == nullptr || image_width <= 0 || image_height <= 0 || width <= 0 || height <= 0) return runs;

  // Each window pixel takes the image pixel under its centre. The columns
  // are worked out once: a division for each pixel cost more than the rest
  // of the scan, and the shape is read again after every repaint.
  auto source = [](int at, int length, int image_length) {
    // With 4 image pixels for 2 window pixels, this takes 1*4/4 = 1 and 3*4/4 = 3. The products
    // are 64-bit so that large sizes cannot overflow.
    return static_cast<int>((static_cast<int64_t>(at) * 2 + 1) * image_length / (int64_t{2} * length));
  };
  std::vector<ptrdiff_t> column_bytes(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) column_bytes[static_cast<size_t>(x)] = ptrdiff_t{source(x, width, image_width)} * 4;
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = data + static_cast<ptrdiff_t>(source(y, height, image_height)) * stride;
    int start = -1;
    // Goes one step past the last column, where `opaque` stays false, so a run reaching the right
    // edge is closed too.
    for (int x = 0; x <= width; ++x) {
      bool opaque = false;
      if (x < width) {
        uint32_t pixel;  // native-endian ARGB, alpha in the top byte
        std::memcpy(&pixel, row + column_bytes[static_cast<size_t>(x)], sizeof pixel);
        opaque = (pixel >> 24) >= kShapeMinAlpha;
      }
      if (opaque && start < 0) start = x;
      if (!opaque && start >= 0) {
        runs.push_back({start, y, x - start});
        start = -1;
      }
    }
  }
  return runs;
}

// Walks rows and runs together in one pass. On each row a single run must span left to right: for
// area {4, 2, 1, 1} and margin 1 that is columns 3 to 5, and runs {0, 3, 5} and {6, 3, 4} fail it
// at column 5.
bool holds_with_margin(const std::vector<ShapeRun>& runs, const ShapeArea& area, int margin) {
  const int left = area.x - margin;
  const int right = area.x + area.width + margin;
  const int bottom = area.y + area.height + margin;
  auto run = std::ranges::lower_bound(runs, area.y - margin, {}, &ShapeRun::y);
  for (int y = area.y - margin; y < bottom; ++y) {
    while (run != runs.end() && run->y == y && run->x + run->width < right) ++run;
    if (run == runs.end() || run->y != y || run->x > left) return false;
    while (run != runs.end() && run->y == y) ++run;
  }
  return true;
}

std::vector<ShapeRun> joined_copies(const std::vector<ShapeRun>& runs, const std::vector<ShapeOffset>& offsets) {
  std::vector<ShapeRun> all;
  all.reserve(runs.size() * offsets.size());
  for (const ShapeOffset& offset : offsets)
    for (const ShapeRun& run : runs) all.push_back({run.x + offset.dx, run.y + offset.dy, run.width});
  // Copies at different offsets interleave, and the joining below compares a run only with the one
  // before it.
  std::ranges::sort(all, [](const ShapeRun& a, const ShapeRun& b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); });
  std::vector<ShapeRun> joined;
  joined.reserve(all.size());
  for (const ShapeRun& run : all) {
    if (!joined.empty() && joined.back().y == run.y && run.x <= joined.back().x + joined.back().width) {
      ShapeRun& last = joined.back();
      // The larger end counts, as a run may lie wholly inside the last. {0, 0, 4} and its copy at
      // 2 end at 4 and 6, giving width 6.
      last.width = std::max(last.x + last.width, run.x + run.width) - last.x;
    } else {
      joined.push_back(run);
    }
  }
  return joined;
}

}  // namespace tovlane::desktop
