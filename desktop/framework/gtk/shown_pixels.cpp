/*
 * Keeps a pixel copy of what a widget last painted and compares each new draw with it, so that a
 * caller learns which rectangle changed, if any. `take` reads the drawn area back from the cairo
 * target, merges the differing pixels into `shown_`, and can still drop the news when that area
 * matches `read_`, the picture handed in through `read`. Comparison with `shown_` is exact, while
 * comparison with `read_` lets each byte be one step off. Both surfaces are owned here and may be
 * null.
 */
#include "desktop/framework/gtk/shown_pixels.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tovlane::desktop {

// Without `shown_`, the next `take` that has an area to look at starts from a blank surface;
// without `read_`, no draw can be dismissed as already read.
void ShownPixels::forget() {
  if (shown_ != nullptr) cairo_surface_destroy(shown_);
  shown_ = nullptr;
  if (read_ != nullptr) cairo_surface_destroy(read_);
  read_ = nullptr;
}

// Takes over the caller's reference and drops the one held before. Null is accepted and leaves no
// reading to compare with.
void ShownPixels::read(cairo_surface_t* picture) {
  if (read_ != nullptr) cairo_surface_destroy(read_);
  read_ = picture;
}

namespace {

// Whether any byte of two rows differs by more than one step.
bool rows_differ(const unsigned char* a, const unsigned char* b, std::size_t bytes) {
  // The byte loop runs only for rows that differ somewhere. There 200 against 201 passes and 200
  // against 202 does not; the sums are ints, so 255 + 1 does not wrap.
  if (std::memcmp(a, b, bytes) == 0) return false;
  for (std::size_t i = 0; i < bytes; ++i)
    if (a[i] > b[i] + 1 || b[i] > a[i] + 1) return true;
  return false;
}

}  // namespace

// The reading is stored premultiplied, so over the backdrop it may come
// out one step off where the view blended the page at full precision: that
// much is the same picture.
bool ShownPixels::differs(cairo_surface_t* painted, const GdkRectangle& drawn, int scale, cairo_surface_t* picture,
                          int whole_width, int whole_height) {
  // A picture of another size is of the page before a resize.
  if (cairo_image_surface_get_width(picture) != whole_width || cairo_image_surface_get_height(picture) != whole_height)
    return true;
  // Pending drawing must reach the memory before it is read directly. `painted` is not flushed
  // here: `painted_area` and `shows_read` do that beforehand.
  cairo_surface_flush(picture);
  const unsigned char* from = cairo_image_surface_get_data(painted);
  const unsigned char* to = cairo_image_surface_get_data(picture);
  // Pixels that cannot be read count as different, so a change is reported rather than swallowed.
  if (from == nullptr || to == nullptr) return true;
  const int from_stride = cairo_image_surface_get_stride(painted);
  const int to_stride = cairo_image_surface_get_stride(picture);
  // ARGB32 takes four bytes a pixel. `painted` begins at the drawn area's corner, `picture` at the
  // widget's: with an area at (10, 5), 20 wide, at scale 2, a row is 160 bytes and row 0 meets row
  // 10 of the picture from byte 80.
  const std::size_t row_bytes = static_cast<std::size_t>(drawn.width) * scale * 4;
  for (int row = 0; row < drawn.height * scale; ++row) {
    const unsigned char* source = from + static_cast<std::ptrdiff_t>(row) * from_stride;
    const unsigned char* target = to + static_cast<std::ptrdiff_t>(drawn.y * scale + row) * to_stride +
                                  static_cast<std::ptrdiff_t>(drawn.x) * scale * 4;
    if (rows_differ(source, target, row_bytes)) return true;
  }
  return false;
}

bool ShownPixels::shows_read() {
  if (shown_ == nullptr || read_ == nullptr) return false;
  const int width = cairo_image_surface_get_width(shown_);
  const int height = cairo_image_surface_get_height(shown_);
  cairo_surface_flush(shown_);
  // The sizes are device pixels already, hence a scale of 1 here.
  return !differs(shown_, GdkRectangle{0, 0, width, height}, 1, read_, width, height);
}

std::optional<GdkRectangle> ShownPixels::take(GtkWidget* widget, cairo_t* cr, bool read_is_latest) {
  const int scale = gtk_widget_get_scale_factor(widget);
  const GdkRectangle whole{0, 0, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget)};
  GdkRectangle drawn{};
  // An empty clip, or one outside the widget, leaves `shown_` untouched.
  if (!gdk_cairo_get_clip_rectangle(cr, &drawn) || !gdk_rectangle_intersect(&drawn, &whole, &drawn)) return std::nullopt;
  bool resized = false;
  if (shown_ == nullptr || cairo_image_surface_get_width(shown_) != whole.width * scale ||
      cairo_image_surface_get_height(shown_) != whole.height * scale) {
    if (shown_ != nullptr) cairo_surface_destroy(shown_);
    shown_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, whole.width * scale, whole.height * scale);
    resized = true;
  }
  cairo_surface_t* painted = painted_area(cr, drawn, scale);
  // Copied before the reading is consulted, so that `shown_` follows the screen even when the draw
  // turns out to be no news.
  std::optional<GdkRectangle> changed = copy_changes(painted, drawn, scale);
  // Overrides even an empty result: a first draw of fully transparent pixels equals the blank new
  // surface, yet is news.
  if (resized) changed = GdkRectangle{0, 0, whole.width * scale, whole.height * scale};
  if (changed && read_is_latest && read_ != nullptr &&
      !differs(painted, drawn, scale, read_, whole.width * scale, whole.height * scale))
    changed.reset();
  cairo_surface_destroy(painted);
  return changed;
}

// What the draw left in its target, read back at the drawn area through
// the same transformation the draw went through (the target may carry the
// scale, or the transformation may).
cairo_surface_t* ShownPixels::painted_area(cairo_t* cr, const GdkRectangle& drawn, int scale) {
  cairo_surface_t* painted = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, drawn.width * scale, drawn.height * scale);
  cairo_surface_set_device_scale(painted, scale, scale);
  cairo_matrix_t to_target;
  cairo_get_matrix(cr, &to_target);
  cairo_matrix_t from_drawn;
  cairo_matrix_init_translate(&from_drawn, drawn.x, drawn.y);
  // The shift applies first, then the draw's matrix: (0, 0) in `painted` becomes the drawn area's
  // corner, then its place in the target. A pattern matrix maps from user space to the pattern, so
  // nothing is inverted.
  cairo_matrix_multiply(&from_drawn, &from_drawn, &to_target);
  cairo_pattern_t* target = cairo_pattern_create_for_surface(cairo_get_group_target(cr));
  cairo_pattern_set_matrix(target, &from_drawn);
  // Smoothing would blend neighbouring pixels and make unchanged ones fail the exact comparison.
  cairo_pattern_set_filter(target, CAIRO_FILTER_NEAREST);
  cairo_t* copy = cairo_create(painted);
  cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
  cairo_set_source(copy, target);
  cairo_paint(copy);
  cairo_destroy(copy);
  cairo_pattern_destroy(target);
  cairo_surface_flush(painted);
  return painted;
}

// Copies into what is shown the pixels of `painted` (the drawn area) that
// differ from it, and tells the smallest rectangle holding them.
std::optional<GdkRectangle> ShownPixels::copy_changes(cairo_surface_t* painted, const GdkRectangle& drawn, int scale) {
  cairo_surface_flush(shown_);
  const unsigned char* from = cairo_image_surface_get_data(painted);
  unsigned char* to = cairo_image_surface_get_data(shown_);
  if (from == nullptr || to == nullptr) return GdkRectangle{drawn.x * scale, drawn.y * scale, drawn.width * scale, drawn.height * scale};
  const int from_stride = cairo_image_surface_get_stride(painted);
  const int to_stride = cairo_image_surface_get_stride(shown_);
  const int pixels = drawn.width * scale;
  const std::size_t row_bytes = static_cast<std::size_t>(pixels) * 4;
  int top = -1;
  int bottom = 0;
  int left = pixels;
  int right = 0;
  for (int row = 0; row < drawn.height * scale; ++row) {
    const auto* source = reinterpret_cast<const uint32_t*>(from + static_cast<std::ptrdiff_t>(row) * from_stride);
    auto* target = reinterpret_cast<uint32_t*>(to + static_cast<std::ptrdiff_t>(drawn.y * scale + row) * to_stride +
                                               static_cast<std::ptrdiff_t>(drawn.x) * scale * 4);
    if (std::memcmp(source, target, row_bytes) == 0) continue;
    // Neither scan needs a bound, since the rows are known to differ. If pixels 2 to 5 differ,
    // `first` is 2 and `last` is 5, so the row asks for a left of 2 and an exclusive right of 6.
    int first = 0;
    while (source[first] == target[first]) ++first;
    int last = pixels - 1;
    while (source[last] == target[last]) --last;
    if (top < 0) top = row;
    bottom = row + 1;
    left = std::min(left, first);
    right = std::max(right, last + 1);
    std::memcpy(target, source, row_bytes);
  }
  // Cairo has to be told that the pixels were written behind its back.
  cairo_surface_mark_dirty(shown_);
  if (top < 0) return std::nullopt;
  return GdkRectangle{drawn.x * scale + left, drawn.y * scale + top, right - left, bottom - top};
}

}  // namespace tovlane::desktop
