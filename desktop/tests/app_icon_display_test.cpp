// The built-in application icon as GTK uses it: every window's default icon,
// and the file the status-bar item shows.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <random>

#include "desktop/framework/gtk/gtk_app_icon.h"

namespace tovlane::desktop {
namespace {

// The alpha of one pixel.
int alpha_at(GdkPixbuf* icon, int x, int y) {
  const guchar* pixels = gdk_pixbuf_read_pixels(icon);
  return pixels[y * gdk_pixbuf_get_rowstride(icon) + x * 4 + 3];
}

void expect_the_icon(GdkPixbuf* icon) {
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(icon), 32);
  EXPECT_EQ(gdk_pixbuf_get_height(icon), 32);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(icon));
  EXPECT_EQ(gdk_pixbuf_get_n_channels(icon), 4);
  EXPECT_EQ(gdk_pixbuf_get_byte_length(icon), 4096u);  // 32 x 32 RGBA, no padding
  // Round: the corners are clear, the middle is drawn.
  EXPECT_EQ(alpha_at(icon, 0, 0), 0);
  EXPECT_EQ(alpha_at(icon, 31, 31), 0);
  EXPECT_EQ(alpha_at(icon, 16, 16), 255);
}

class AppIconDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display: run inside scripts/desktop-session";
  }
};

TEST_F(AppIconDisplay, TheBuiltInIconIsA32By32RgbaImage) {
  GdkPixbuf* icon = load_app_icon();
  expect_the_icon(icon);
  if (icon != nullptr) g_object_unref(icon);
}

TEST_F(AppIconDisplay, EveryWindowGetsItAndTheStatusItemFileHoldsIt) {
  set_default_window_icon();
  GList* defaults = gtk_window_get_default_icon_list();
  ASSERT_EQ(g_list_length(defaults), 1u);
  expect_the_icon(GDK_PIXBUF(defaults->data));
  g_list_free(defaults);

  const auto folder = std::filesystem::temp_directory_path() /
                      ("tovlane-icon-" + std::to_string(std::random_device()())) / "app.tovlane";
  auto written = write_status_icon(folder);
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(*written, folder / "status-icon.png");
  GdkPixbuf* read = gdk_pixbuf_new_from_file(written->c_str(), nullptr);
  expect_the_icon(read);
  if (read != nullptr) g_object_unref(read);
  std::filesystem::remove_all(folder.parent_path());
}

}  // namespace
}  // namespace tovlane::desktop
