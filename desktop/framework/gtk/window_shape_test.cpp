// The shape of a window that cannot be translucent, from its page's pixels.
#include "desktop/framework/gtk/window_shape.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace tovlane::desktop {
namespace {

constexpr double kPi = 3.14159265358979323846;

using Image = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// An ARGB32 image whose pixels have the given alpha values, row by row.
Image image_of(const std::vector<std::vector<uint8_t>>& alpha) {
  const int height = static_cast<int>(alpha.size());
  const int width = static_cast<int>(alpha[0].size());
  Image image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), &cairo_surface_destroy);
  cairo_surface_flush(image.get());
  unsigned char* data = cairo_image_surface_get_data(image.get());
  const int stride = cairo_image_surface_get_stride(image.get());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t a = alpha[y][x];
      const uint32_t pixel = a << 24 | a << 16;  // premultiplied red
      std::memcpy(data + y * stride + x * 4, &pixel, sizeof pixel);
    }
  cairo_surface_mark_dirty(image.get());
  return image;
}

TEST(OpaqueRuns, KeepsPixelsAtLeastAThirdOpaqueRowByRow) {
  const Image image = image_of({
      {0, 255, 255, 0, 85, 84},     // two runs; 84 is just too faint
      {0, 0, 0, 0, 0, 0},           // nothing drawn
      {97, 97, 64, 64, 242, 242},   // dimmed control in, shadow out, frame in
      {255, 255, 255, 255, 255, 255},
  });
  EXPECT_EQ(opaque_runs(image.get(), 6, 4),
            (std::vector<ShapeRun>{{1, 0, 2}, {4, 0, 1}, {0, 2, 2}, {4, 2, 2}, {0, 3, 6}}));
}

TEST(OpaqueRuns, ARoundedFrameLosesItsCornersAndADotIsRound) {
  // As the page draws them: a frame with a corner radius of 12 filling a
  // window of 60 x 40, and a dot of 22 in the middle of 28 x 28.
  struct Case {
    const char* what;
    int width;
    int height;
    double radius;
    double inset;
  };
  for (const Case& c : {Case{"frame", 60, 40, 12, 0}, Case{"dot", 28, 28, 11, 3}}) {
    SCOPED_TRACE(c.what);
    Image image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c.width, c.height), &cairo_surface_destroy);
    cairo_t* cr = cairo_create(image.get());
    const double left = c.inset, top = c.inset, right = c.width - c.inset, bottom = c.height - c.inset;
    cairo_new_sub_path(cr);
    cairo_arc(cr, right - c.radius, top + c.radius, c.radius, -kPi / 2, 0);
    cairo_arc(cr, right - c.radius, bottom - c.radius, c.radius, 0, kPi / 2);
    cairo_arc(cr, left + c.radius, bottom - c.radius, c.radius, kPi / 2, kPi);
    cairo_arc(cr, left + c.radius, top + c.radius, c.radius, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0.09, 0.09, 0.1, 0.95);
    cairo_fill(cr);
    cairo_destroy(cr);

    const auto runs = opaque_runs(image.get(), c.width, c.height);
    auto run_of_row = [&](int y) {
      for (const ShapeRun& run : runs)
        if (run.y == y) return run;
      return ShapeRun{-1, y, 0};
    };
    const int middle = c.height / 2;
    EXPECT_EQ(run_of_row(middle), (ShapeRun{static_cast<int>(left), middle, static_cast<int>(right - left)}));
    // The first drawn row is a short run in the middle, not the full width.
    const ShapeRun first = runs.front();
    EXPECT_EQ(first.y, static_cast<int>(top));
    EXPECT_GT(first.x, left + c.radius / 2);
    EXPECT_EQ(first.x + first.width, c.width - first.x);  // symmetric
    for (const ShapeRun& run : runs) EXPECT_EQ(run.x + run.width, c.width - run.x) << "row " << run.y;
  }
}

TEST(OpaqueRuns, AnImageOfAnotherSizeIsScaledToTheWindow) {
  // A page drawn at twice the window's size, as at scale 2 before the
  // window has followed, and at half of it.
  const Image twice = image_of({{255, 255, 0, 0}, {255, 255, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
  EXPECT_EQ(opaque_runs(twice.get(), 2, 2), (std::vector<ShapeRun>{{0, 0, 1}}));
  const Image half = image_of({{255, 0}, {0, 0}});
  EXPECT_EQ(opaque_runs(half.get(), 4, 4), (std::vector<ShapeRun>{{0, 0, 2}, {0, 1, 2}}));
}

TEST(HoldsWithMargin, OnlyAnAreaWellInsideTheShape) {
  // A frame of rows 0-5, columns 0-9, with a hole at (5, 3) and row 4 cut
  // in two at column 7.
  const std::vector<ShapeRun> frame{{0, 0, 10}, {0, 1, 10}, {0, 2, 10}, {0, 3, 5},
                                    {6, 3, 4},  {0, 4, 7},  {8, 4, 2},  {0, 5, 10}};
  struct Case {
    const char* what;
    ShapeArea area;
    int margin;
    bool held;
  };
  const Case cases[] = {
      {"well inside", {2, 1, 2, 2}, 1, true},
      {"inside, no margin", {0, 0, 10, 3}, 0, true},
      {"its margin past the top", {2, 0, 2, 1}, 1, false},
      {"its margin past the right", {8, 1, 2, 1}, 1, false},
      {"its margin beside the hole", {2, 2, 1, 1}, 1, true},
      {"its margin reaching the hole", {4, 2, 1, 1}, 1, false},
      {"on a cut row's right part", {8, 4, 2, 1}, 0, true},
      {"across a cut row", {5, 4, 4, 1}, 0, false},
      {"below the shape", {2, 5, 2, 1}, 1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(holds_with_margin(frame, c.area, c.margin), c.held) << c.what;
  EXPECT_FALSE(holds_with_margin({}, {2, 1, 2, 1}, 0)) << "an empty shape";
}

TEST(JoinedCopies, JoinsTheCopiesRowByRow) {
  struct Case {
    const char* what;
    std::vector<ShapeRun> runs;
    std::vector<ShapeOffset> offsets;
    std::vector<ShapeRun> joined;
  };
  const Case cases[] = {
      {"one copy, not moved", {{2, 0, 3}, {1, 1, 5}}, {{0, 0}}, {{2, 0, 3}, {1, 1, 5}}},
      {"apart on a row", {{0, 0, 2}}, {{0, 0}, {5, 0}}, {{0, 0, 2}, {5, 0, 2}}},
      {"overlapping", {{0, 0, 4}}, {{0, 0}, {2, 0}}, {{0, 0, 6}}},
      {"touching", {{0, 0, 2}}, {{0, 0}, {2, 0}}, {{0, 0, 4}}},
      {"moved left, past the edge", {{10, 3, 4}}, {{0, 0}, {-12, 0}}, {{-2, 3, 4}, {10, 3, 4}}},
      {"moved down between rows", {{0, 0, 2}, {0, 2, 2}}, {{0, 0}, {1, 1}}, {{0, 0, 2}, {1, 1, 2}, {0, 2, 2}, {1, 3, 2}}},
      {"three copies", {{0, 0, 1}}, {{0, 0}, {4, 0}, {2, 0}}, {{0, 0, 1}, {2, 0, 1}, {4, 0, 1}}},
      {"nothing", {}, {{0, 0}, {3, 3}}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(joined_copies(c.runs, c.offsets), c.joined) << c.what;
}

}  // namespace
}  // namespace tovlane::desktop
