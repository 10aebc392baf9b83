// What the panel and the wheel show on the screen, with and without a
// compositing manager (xcompmgr), over a light desktop: every pixel of a
// window must be what its page draws now over the dark backdrop inside the
// window's shape, and the desktop outside it. A page that faded a text or
// moved a row must leave nothing of it behind.
//
// Each suite runs in a private desktop session of its own under openbox (see
// desktop/CMakeLists.txt); the suites with a compositor start xcompmgr. The
// screen is read back from the root window, as a screenshot is, and every
// check waits until the screen has caught up with the page.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "desktop/app/commands.h"
#include "desktop/app/config.h"
#include "desktop/app/startup_services.h"
#include "desktop/framework/gtk/window_shape.h"
#include "desktop/framework/memory/memory_status_bar.h"
#include "desktop/framework/status_bar.h"
#include "desktop/state/lists.h"
#include "desktop/state/open_list.h"
#include "desktop/tests/gtk_test_support.h"
// Last: it brings the X11 headers, whose macros clash with other headers.
#include "desktop/tests/panel/x_window_shape.h"

extern char** environ;

// Every picture of a page taken in this process (each reading of a window's
// outline, and the tests' own) passes through here on its way to WebKit, so
// that a test can count the readings a change costs.
namespace {
std::atomic<int> pictures_taken{0};
}  // namespace

extern "C" void webkit_web_view_get_snapshot(WebKitWebView* view, WebKitSnapshotRegion region,
                                             WebKitSnapshotOptions options, GCancellable* cancellable,
                                             GAsyncReadyCallback callback, gpointer data) {
  using Snapshot = void (*)(WebKitWebView*, WebKitSnapshotRegion, WebKitSnapshotOptions, GCancellable*,
                            GAsyncReadyCallback, gpointer);
  static const auto webkits = reinterpret_cast<Snapshot>(dlsym(RTLD_NEXT, "webkit_web_view_get_snapshot"));
  ++pictures_taken;
  webkits(view, region, options, cancellable, callback, data);
}

namespace tovlane::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::run;
using testing::run_script;
using testing::spin_until;
using testing::wait_for_bridge;

constexpr auto kPatience = 20s;  // for the X server, the compositor and the page, under load

struct Colour {
  int r = 0;
  int g = 0;
  int b = 0;
};
constexpr Colour kDesktop{0xe6, 0xe9, 0xef};   // light, so that dark leftovers show
constexpr Colour kBackdrop{0x18, 0x18, 0x1b};  // what a shaped window's page draws on

using Pixbuf = std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)>;
using Image = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The screen's size in logical points, and points to device pixels.
GdkRectangle whole_screen() {
  GdkRectangle monitor{};
  gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &monitor);
  return monitor;
}
int screen_scale() { return gdk_monitor_get_scale_factor(gdk_display_get_monitor(gdk_display_get_default(), 0)); }

// What the screen shows in a rectangle of root coordinates (logical points),
// in device pixels.
Pixbuf screen(GdkRectangle area) {
  return Pixbuf(gdk_pixbuf_get_from_window(gdk_get_default_root_window(), area.x, area.y, area.width, area.height),
                &g_object_unref);
}

Colour at(const GdkPixbuf* pixbuf, int x, int y) {
  const guchar* p = gdk_pixbuf_read_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) +
                    x * gdk_pixbuf_get_n_channels(pixbuf);
  return {p[0], p[1], p[2]};
}

void put(GdkPixbuf* pixbuf, int x, int y, Colour c) {
  guchar* p = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) +
              x * gdk_pixbuf_get_n_channels(pixbuf);
  p[0] = static_cast<guchar>(c.r);
  p[1] = static_cast<guchar>(c.g);
  p[2] = static_cast<guchar>(c.b);
}

// The page as it draws now, on nothing (premultiplied ARGB).
Image page_picture(WebKitWebView* view) {
  struct Outcome {
    bool done = false;
    cairo_surface_t* image = nullptr;
  } outcome;
  webkit_web_view_get_snapshot(
      view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        out->image = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        out->done = true;
      },
      &outcome);
  spin_until([&] { return outcome.done; });
  return Image(outcome.image, &cairo_surface_destroy);
}

// What the screen must show for a page picture with `under` (the same size)
// beneath the window: the picture over the backdrop inside the window's
// shape, `under` itself outside it. A pixel near
// the shape's edge may fall on either side (its alpha, near the threshold,
// may round differently between two pictures of the page): `other_side`
// gives the picture with those pixels on their other side.
Pixbuf expected_screen(cairo_surface_t* page, const GdkPixbuf* under, bool other_side = false) {
  constexpr int kNearTheEdge = 40;
  const int width = gdk_pixbuf_get_width(under);
  const int height = gdk_pixbuf_get_height(under);
  Pixbuf expected(gdk_pixbuf_copy(under), &g_object_unref);
  cairo_surface_flush(page);
  const unsigned char* data = cairo_image_surface_get_data(page);
  const int stride = cairo_image_surface_get_stride(page);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t argb;
      std::memcpy(&argb, data + y * stride + x * 4, sizeof argb);
      const int a = static_cast<int>(argb >> 24);
      bool inside = a >= kShapeMinAlpha;
      if (other_side && std::abs(a - kShapeMinAlpha) <= kNearTheEdge) inside = !inside;
      if (!inside) continue;
      const Colour below = kBackdrop;
      auto over = [&](int premultiplied, int beneath) { return premultiplied + (255 - a) * beneath / 255; };
      put(expected.get(), x, y,
          {over(static_cast<int>(argb >> 16 & 0xff), below.r), over(static_cast<int>(argb >> 8 & 0xff), below.g),
           over(static_cast<int>(argb & 0xff), below.b)});
    }
  return expected;
}

// How far a picture of the screen is from the one expected (or its other
// side, for each pixel). The screen may draw an edge differently from the
// page's own picture (text and curves drawn by the GPU): a pixel matches if
// it lies within the colours expected of it and its eight neighbours, so
// that a flat area decides exactly, where anything left behind shows.
struct Difference {
  int pixels = 0;  // beyond what is expected by more than rounding
  int most = 0;    // by how much at most, in a channel
};

Difference difference(const GdkPixbuf* seen, const GdkPixbuf* expected, const GdkPixbuf* other_side) {
  constexpr int kRounding = 4;
  const int width = gdk_pixbuf_get_width(seen);
  const int height = gdk_pixbuf_get_height(seen);
  auto outside = [&](const GdkPixbuf* picture, int x, int y, Colour shown) {
    Colour low{255, 255, 255};
    Colour high{0, 0, 0};
    for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ++ny)
      for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); ++nx) {
        const Colour c = at(picture, nx, ny);
        low = {std::min(low.r, c.r), std::min(low.g, c.g), std::min(low.b, c.b)};
        high = {std::max(high.r, c.r), std::max(high.g, c.g), std::max(high.b, c.b)};
      }
    // Detail (a small icon's dots) may come out a little brighter or darker
    // than its neighbours allow: a quarter of their range more.
    auto beyond = [](int v, int lo, int hi) { return std::max({lo - v, v - hi, 0}) - (hi - lo) / 4; };
    return std::max({beyond(shown.r, low.r, high.r), beyond(shown.g, low.g, high.g), beyond(shown.b, low.b, high.b)});
  };
  Difference found;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Colour shown = at(seen, x, y);
      const int most = std::min(outside(expected, x, y, shown), outside(other_side, x, y, shown));
      found.most = std::max(found.most, most);
      if (most > kRounding) ++found.pixels;
    }
  return found;
}

// xcompmgr, started and ended by the test.
class Compositor {
 public:
  Compositor() = default;
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;
  ~Compositor() { stop(); }

  ::testing::AssertionResult start() {
    char program[] = "xcompmgr";
    char* argv[] = {program, nullptr};
    if (posix_spawnp(&pid_, program, nullptr, nullptr, argv, environ) != 0) {
      pid_ = 0;
      return ::testing::AssertionFailure() << "xcompmgr did not start: run scripts/setup";
    }
    if (!spin_until([] { return gdk_screen_is_composited(gdk_screen_get_default()); }, kPatience))
      return ::testing::AssertionFailure() << "the screen did not become composited";
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult stop() {
    if (pid_ == 0) return ::testing::AssertionSuccess();
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
    if (!spin_until([] { return !gdk_screen_is_composited(gdk_screen_get_default()); }, kPatience))
      return ::testing::AssertionFailure() << "the screen stayed composited";
    return ::testing::AssertionSuccess();
  }

 private:
  pid_t pid_ = 0;
};

class WindowDrawing : public testing::GtkAppTest {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("tovlane-window-drawing-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "app.tovlane");
    commands = build_command_table();
    heard = [this](const Call& call) { calls.emplace_back(call.name, testing::args_of(call)); };
    const std::string data_home = root.string();
    ASSERT_NO_FATAL_FAILURE(start_app(WebViewHost::Options{embedded_pages(), kSecurityPolicy, {}, true},
                                      [data_home](const char* name) -> std::optional<std::string> {
                                        if (std::string_view(name) == "XDG_DATA_HOME") return data_home;
                                        return std::nullopt;
                                      }));
    ASSERT_TRUE(spin_until([] { return run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
                                       std::string::npos; }, kPatience))
        << "no window manager: run inside scripts/desktop-session --wm";
    run("xdotool mousemove 640 790");  // away from where the panel opens
    show_desktop();
  }

  void TearDown() override {
    if (desktop != nullptr) gtk_widget_destroy(desktop);
    GtkAppTest::TearDown();
    EXPECT_TRUE(compositor.stop());
    fs::remove_all(root);
  }

  // A desktop of one light colour under everything.
  void show_desktop() {
    desktop = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_type_hint(GTK_WINDOW(desktop), GDK_WINDOW_TYPE_HINT_DESKTOP);
    gtk_window_set_default_size(GTK_WINDOW(desktop), 1280, 800);
    gtk_window_move(GTK_WINDOW(desktop), 0, 0);
    gtk_window_set_accept_focus(GTK_WINDOW(desktop), FALSE);
    gtk_widget_set_app_paintable(desktop, TRUE);
    g_signal_connect(desktop, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) -> gboolean {
                       cairo_set_source_rgb(cr, kDesktop.r / 255.0, kDesktop.g / 255.0, kDesktop.b / 255.0);
                       cairo_paint(cr);
                       return TRUE;
                     }), nullptr);
    gtk_widget_show(desktop);
    const GdkRectangle monitor = whole_screen();
    ASSERT_TRUE(spin_until([&] {
      Pixbuf middle = screen({monitor.width / 2, monitor.height / 2, 1, 1});
      const Colour c = at(middle.get(), 0, 0);
      return c.r == kDesktop.r && c.g == kDesktop.g && c.b == kDesktop.b;
    }, kPatience));
  }

  // A list of three items in the app's data folder, for the pages to read.
  void hold_items() {
    auto facade = memory_list_opener()(root / "app.tovlane" / "tovlane.db");
    ASSERT_TRUE(facade.ok()) << facade.error();
    for (const char* title : {"Water the plants", "Call the plumber", "Return the library books"}) {
      auto id = facade->add(title, std::nullopt, true, std::nullopt);
      ASSERT_TRUE(id.ok());
      ids.push_back(id->to_string());
    }
    app->state().manage(std::make_shared<Lists>(
        Lists{std::make_shared<PoisonableMutex<ListFacade>>(std::move(*facade))}));
  }

  // As start-up does: the nudges, the list, the main window, its placement
  // and the conversion; returns once the page shows its dot.
  void start() {
    // Adding an item refreshes the nudges' menu entries.
    manage_status_bar(*app, std::make_shared<MemoryStatusBar>(*main_thread));
    TrayParts tray;
    ASSERT_TRUE(services.nudge_submenu(*app, tray).ok());
    ASSERT_NO_FATAL_FAILURE(hold_items());
    ASSERT_TRUE(windows->create_window(build_app_config().main_window).ok());
    ASSERT_TRUE(services.load_placement(*app).ok());
    ASSERT_TRUE(services.convert_main_panel(*app).ok());
    view = host->view("main");
    ASSERT_TRUE(wait_for_bridge(view));
    ASSERT_TRUE(spin_until([&] { return page_mode() == "minimal" && gtk_widget_get_mapped(GTK_WIDGET(view)); },
                           kPatience))
        << "the page showed no dot";
  }

  nlohmann::json script(const std::string& body, WebKitWebView* in = nullptr) {
    return run_script(in != nullptr ? in : view, body);
  }
  nlohmann::json page_mode() { return script("return document.querySelector('[data-mode]')?.dataset.mode ?? null;"); }

  // The pointer comes over the panel (as pointer tracking tells the page):
  // the glance opens, with the add field.
  void open_glance() {
    app->events().emit("pointer", true);
    ASSERT_TRUE(spin_until([&] {
      return page_mode() == "glance" && script("return !!document.querySelector('input');") == true;
    }, kPatience));
  }

  void open_top_ten() {
    ASSERT_EQ(script("document.querySelector('[aria-label=\"Show top 10\"]').click(); return true;"), true);
    ASSERT_TRUE(spin_until([&] { return page_mode() == "topTen"; }, kPatience));
  }

  // The window's content area on the screen, in root coordinates.
  GdkRectangle area_of(const std::string& label) {
    GtkWidget* content = GTK_WIDGET(host->view(label));
    GdkRectangle area{0, 0, gtk_widget_get_allocated_width(content), gtk_widget_get_allocated_height(content)};
    gdk_window_get_origin(gtk_widget_get_window(content), &area.x, &area.y);
    return area;
  }

  bool composited() const { return gdk_screen_is_composited(gdk_screen_get_default()); }

  // Waits until the screen shows exactly what the window's page draws over
  // `under` (what the screen showed there before, in device pixels; by
  // default the desktop).
  // Keeps the last picture of the screen as `name` among the artefacts, and
  // on failure the picture expected.
  ::testing::AssertionResult shows_page(const std::string& label, const std::string& name,
                                        const GdkPixbuf* under = nullptr) {
    Difference last;
    Pixbuf seen(nullptr, &g_object_unref);
    Pixbuf expected(nullptr, &g_object_unref);
    GdkRectangle area{};
    WebKitWebView* drawn = host->view(label);
    auto shown = [&] {
      // Once the page has stopped moving; at the size the window has now,
      // which may still change under load.
      if (script("return document.getAnimations().length;", drawn) != 0) return false;
      area = area_of(label);
      const int scale = screen_scale();
      const GdkRectangle pixels{area.x * scale, area.y * scale, area.width * scale, area.height * scale};
      Image page = page_picture(drawn);
      if (!page || cairo_image_surface_get_width(page.get()) != pixels.width ||
          cairo_image_surface_get_height(page.get()) != pixels.height)
        return false;
      Pixbuf beneath(nullptr, &g_object_unref);
      if (under == nullptr) {
        beneath.reset(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, pixels.width, pixels.height));
        gdk_pixbuf_fill(beneath.get(), static_cast<guint32>(kDesktop.r << 24 | kDesktop.g << 16 | kDesktop.b << 8 | 0xff));
      } else {
        beneath.reset(
            gdk_pixbuf_new_subpixbuf(const_cast<GdkPixbuf*>(under), pixels.x, pixels.y, pixels.width, pixels.height));
      }
      expected = expected_screen(page.get(), beneath.get());
      Pixbuf other_side = expected_screen(page.get(), beneath.get(), true);
      seen = screen(area);
      if (!seen || gdk_pixbuf_get_width(seen.get()) != pixels.width ||
          gdk_pixbuf_get_height(seen.get()) != pixels.height)
        return false;
      // At scale 2 a tall window reaches past the bottom of the screen,
      // where nothing shows.
      const GdkRectangle monitor = whole_screen();
      const int visible_width = std::min(pixels.width, monitor.width * scale - pixels.x);
      const int visible_height = std::min(pixels.height, monitor.height * scale - pixels.y);
      auto visible = [&](const Pixbuf& all) {
        return Pixbuf(gdk_pixbuf_new_subpixbuf(all.get(), 0, 0, visible_width, visible_height), &g_object_unref);
      };
      last = difference(visible(seen).get(), visible(expected).get(), visible(other_side).get());
      return last.pixels == 0;
    };
    // Twice in a row, a moment apart: a match caught in passing while the
    // page still changes does not count.
    bool same = false;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (int in_a_row = 0; in_a_row < 2 && std::chrono::steady_clock::now() < deadline;) {
      in_a_row = shown() ? in_a_row + 1 : 0;
      same = in_a_row == 2;
      testing::spin_for(100ms);
    }
    fs::create_directories(TOVLANE_ARTEFACTS_DIR);
    const std::string prefix = std::string(TOVLANE_ARTEFACTS_DIR) + "/drawing-" + name;
    if (seen) gdk_pixbuf_save(seen.get(), (prefix + ".png").c_str(), "png", nullptr, nullptr);
    if (same) return ::testing::AssertionSuccess();
    if (expected) gdk_pixbuf_save(expected.get(), (prefix + "-expected.png").c_str(), "png", nullptr, nullptr);
    return ::testing::AssertionFailure() << name << ": " << last.pixels << " pixels of the " << area.width << " x "
                                         << area.height << " window differ from its page drawn "
                                         << (composited() ? "with" : "without") << " a compositor, by up to " << last.most
                                         << " (see " << prefix << ".png)";
  }

  // An item added through the add field: "Added as #N" shows, then fades.
  void check_notice_fades(const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(shows_page("main", name + "-dot"));
    ASSERT_NO_FATAL_FAILURE(open_glance());
    ASSERT_EQ(script(R"(
      const field = document.querySelector('input');
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, "Buy stamps");
      field.dispatchEvent(new Event("input", { bubbles: true }));
      field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
      return true;)"), true);
    auto notice_shown = [&] { return script("return document.body.innerText.includes('Added as #');") == true; };
    ASSERT_TRUE(spin_until(notice_shown, kPatience)) << "no notice";
    EXPECT_TRUE(shows_page("main", name + "-notice"));
    ASSERT_TRUE(spin_until([&] { return !notice_shown(); }, kPatience)) << "the notice stayed";
    EXPECT_TRUE(shows_page("main", name + "-notice-faded"));
  }

  // The first row of the top ten dragged by its handle below the third.
  void check_row_drag(const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(open_glance());
    ASSERT_NO_FATAL_FAILURE(open_top_ten());
    EXPECT_TRUE(shows_page("main", name + "-top-ten"));
    const nlohmann::json handles = script(R"(
      return [...document.querySelectorAll('[aria-label^="Drag "]')].map((handle) => {
        const box = handle.getBoundingClientRect();
        return [Math.round(box.x + box.width / 2), Math.round(box.y + box.height / 2)];
      });)");
    ASSERT_EQ(handles.size(), 3u) << handles;
    // xdotool moves in device pixels.
    const GdkRectangle panel = area_of("main");
    const int scale = screen_scale();
    const int x = (panel.x + handles[0][0].get<int>()) * scale;
    const int from = (panel.y + handles[0][1].get<int>()) * scale;
    const int to = (panel.y + handles[2][1].get<int>() + 12) * scale;
    // Step by step, each move seen by the page before the next, as a hand
    // drags: the drop lands where the page last saw the pointer.
    auto move_to = [&](int y) { run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y)); };
    move_to(from);
    run("xdotool mousedown 1");
    move_to(from + 10 * scale);
    ASSERT_TRUE(spin_until([&] { return script("return !!document.querySelector('li.dragging');") == true; },
                           kPatience)) << "no drag began";
    for (int step = 1; step <= 6; ++step) move_to(from + (to - from) * step / 6);
    // The other two rows make way.
    ASSERT_TRUE(spin_until([&] {
      return script("return [...document.querySelectorAll('ul.item-rules > li')].filter((row) => "
                    "row.style.transform.includes('-')).length;") == 2;
    }, kPatience)) << "the other rows did not make way";
    move_to(to + 1);
    run("xdotool mouseup 1");
    ASSERT_TRUE(spin_until([&] {
      return script("return [...document.querySelectorAll('[aria-label^=\"Drag \"]')].map((h) => h.ariaLabel);") ==
             nlohmann::json{"Drag Call the plumber", "Drag Return the library books", "Drag Water the plants"};
    }, kPatience)) << "the row did not move";
    run("xdotool mousemove 640 790");
    EXPECT_TRUE(shows_page("main", name + "-row-dragged"));
  }

  // The wheel opened over the glance, for the first item.
  void check_wheel(const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(open_glance());
    ASSERT_TRUE(services.create_wheel(*app).ok());
    WebKitWebView* wheel = host->view("wheel");
    ASSERT_TRUE(wait_for_bridge(wheel));
    EXPECT_TRUE(shows_page("main", name + "-glance"));
    Pixbuf before = screen(whole_screen());
    ASSERT_EQ(script("return await window.__TOVLANE__.invoke('open_wheel', {id: " + nlohmann::json(ids[0]).dump() +
                     ", x: 100, y: 60});"),
              nullptr);
    ASSERT_TRUE(spin_until([&] {
      return gtk_widget_get_mapped(GTK_WIDGET(wheel)) &&
             script("return document.querySelectorAll('button').length;", wheel) >= 7;
    }, kPatience)) << "the wheel did not draw";
    EXPECT_TRUE(shows_page("wheel", name + "-wheel", before.get()));
    // The whole screen, for the eye.
    Pixbuf all = screen(whole_screen());
    gdk_pixbuf_save(all.get(), (std::string(TOVLANE_ARTEFACTS_DIR) + "/drawing-" + name + "-wheel-screen.png").c_str(),
                    "png", nullptr, nullptr);
  }

  fs::path root;
  StartupServices services;
  Compositor compositor;
  std::vector<std::string> ids;  // of the items held, in the list's order
  std::vector<std::pair<std::string, nlohmann::json>> calls;
  WebKitWebView* view = nullptr;
  GtkWidget* desktop = nullptr;
};

// --- without a compositing manager: shaped windows ------------------------------

class DrawingWithoutACompositor : public WindowDrawing {
 protected:
  void SetUp() override {
    WindowDrawing::SetUp();
    ASSERT_FALSE(composited()) << "a compositor already runs";
  }
};

TEST_F(DrawingWithoutACompositor, TheDotIsRoundAndAFadedNoticeLeavesNothingBehind) {
  check_notice_fades("shaped");
}

TEST_F(DrawingWithoutACompositor, ADraggedRowLeavesNothingBehind) { check_row_drag("shaped"); }

TEST_F(DrawingWithoutACompositor, TheWheelShowsOnlyWhatItsPageDraws) { check_wheel("shaped"); }

// Reading the page's shape makes the view draw once more; at rest that draw
// must not ask for the shape again, or the window would draw for ever.
TEST_F(DrawingWithoutACompositor, APageAtRestIsNotDrawnAgainAndAgain) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(open_glance());
  EXPECT_TRUE(shows_page("main", "shaped-at-rest"));
  int draws = 0;
  const gulong counting = g_signal_connect(view, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer n) -> gboolean {
                                             ++*static_cast<int*>(n);
                                             return FALSE;
                                           }), &draws);
  testing::spin_for(1s);
  g_signal_handler_disconnect(view, counting);
  EXPECT_LE(draws, 5) << "the window kept drawing at rest";
}

// --- the shaped outline as a page changes it ---------------------------------------

// The panel's page hidden behind one opaque box at (40, 30), `width` x 50
// points, that the test moves: the window's outline must be that box, in
// the window's device pixels.
class ShapedOutline : public DrawingWithoutACompositor {
 protected:
  void show_box() {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(open_glance());
    ASSERT_EQ(script(R"(
      document.getElementById('root').style.display = 'none';
      const box = document.createElement('div');
      box.style.cssText = 'position: fixed; left: 40px; top: 30px; width: 100px; height: 50px; background: #c80000;';
      document.body.appendChild(box);
      window.__box = (width, colour) => {
        box.style.width = width + 'px';
        if (colour) box.style.background = colour;
      };
      return true;)"), true);
    ASSERT_TRUE(outline_becomes(100));
  }

  // The box's width and colour now, and its width again `gap` ms later by
  // the page's own timer.
  void change_box(int width, const char* colour, int gap, int later) {
    script("window.__box(" + std::to_string(width) + ", '" + colour + "'); setTimeout(() => window.__box(" +
           std::to_string(later) + "), " + std::to_string(gap) + "); return true;");
  }

  // Waits a while for the outline of a box `width` points wide. It is read
  // from the X server alone: a picture of the page would make the view draw
  // again, which would mend an outline that was lost.
  ::testing::AssertionResult outline_becomes(int width) {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(host->window("main")));
    const GdkRectangle box{40 * scale, 30 * scale, width * scale, 50 * scale};
    testing::XShapeMask shape;
    auto is_box = [&] {
      shape = testing::x_shape_of(host->window("main"));
      if (shape.width == 0) return false;
      for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x) {
          const bool in_box = x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
          if (shape.contains(x, y) != in_box) return false;
        }
      return true;
    };
    // Long enough for a picture of the page under load; a lost outline
    // stays lost.
    if (spin_until(is_box, 3s)) return ::testing::AssertionSuccess();
    int area = 0;
    for (bool in : shape.inside) area += in ? 1 : 0;
    return ::testing::AssertionFailure() << "the outline is not the box " << width << " points wide at scale " << scale
                                         << ": " << shape.rectangles << " rectangles, " << area << " pixels";
  }

  // Until the readings of the page stop: a confirmation comes at most
  // 1.5 s after the last change.
  static void readings_rest() {
    int seen = pictures_taken;
    for (auto still = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - still < 1800ms;) {
      testing::spin_for(50ms);
      if (pictures_taken != seen) {
        seen = pictures_taken;
        still = std::chrono::steady_clock::now();
      }
    }
  }

  // Whether the window is ever mapped without any outline during `time`.
  bool ever_without_outline(std::chrono::milliseconds time) {
    GtkWindow* panel = host->window("main");
    bool without = false;
    for (const auto until = std::chrono::steady_clock::now() + time; std::chrono::steady_clock::now() < until;) {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      without = without || (gtk_widget_get_mapped(GTK_WIDGET(panel)) && testing::x_shape_of(panel).rectangles == 0);
      g_usleep(500);
    }
    return without;
  }
};

// The page repaints (a new colour), then changes its outline shortly after,
// while the view may still draw for the picture the repaint asked for.
TEST_F(ShapedOutline, AChangeRightAfterARepaintIsTaken) {
  ASSERT_NO_FATAL_FAILURE(show_box());
  int width = 100;
  bool green = false;
  for (int round = 0; round < 2; ++round)
    for (int gap = 0; gap <= 64; gap += 4) {
      const int next = width == 100 ? 160 : 100;
      SCOPED_TRACE("from " + std::to_string(width) + " to " + std::to_string(next) + " points " + std::to_string(gap) +
                   " ms after a repaint");
      green = !green;
      change_box(width, green ? "#00c800" : "#c80000", gap, next);
      width = next;
      EXPECT_TRUE(outline_becomes(width));
    }
}

// The page changes its outline and, shortly after, changes it back to the
// one last read, so that a draw shows the page just as the last picture
// did, while the picture of the change may still be on its way.
TEST_F(ShapedOutline, AChangeUndoneRightAfterIsTaken) {
  ASSERT_NO_FATAL_FAILURE(show_box());
  for (const char* colour : {"#c80000", "#00c800"}) {
    script(std::string("window.__box(100, '") + colour + "'); return true;");
    ASSERT_TRUE(outline_becomes(100));
    for (int gap = 0; gap <= 64; gap += 4) {
      SCOPED_TRACE(std::string(colour) + ", back " + std::to_string(gap) + " ms after the change");
      change_box(160, colour, gap, 100);
      // Past both changes and their pictures: an outline of the box's
      // wider moment would stay.
      testing::spin_for(std::chrono::milliseconds(gap + 300));
      EXPECT_TRUE(outline_becomes(100));
    }
  }
}

// Hidden and shown again, at rest or shortly after a repaint: the window
// shows with an outline at once, and takes the page's.
TEST_F(ShapedOutline, ShownAgainItKeepsAnOutlineAndTakesThePages) {
  ASSERT_NO_FATAL_FAILURE(show_box());
  bool green = false;
  struct Case {
    bool repaint;
    int pause;  // ms from the repaint or from the hide to the show
  };
  for (const Case& c : {Case{true, 0}, Case{true, 4}, Case{true, 10}, Case{true, 16}, Case{true, 24}, Case{true, 40},
                        Case{false, 0}, Case{false, 16}, Case{false, 100}}) {
    SCOPED_TRACE(std::string(c.repaint ? "repainted " : "at rest, hidden for ") + std::to_string(c.pause) + " ms");
    if (c.repaint) {
      green = !green;
      script(std::string("window.__box(100, '") + (green ? "#00c800" : "#c80000") + "'); return true;");
      testing::spin_for(std::chrono::milliseconds(c.pause));
      ASSERT_TRUE(windows->hide("main").ok());
    } else {
      ASSERT_TRUE(windows->hide("main").ok());
      testing::spin_for(std::chrono::milliseconds(c.pause));
    }
    windows->show_panel("main");
    EXPECT_FALSE(ever_without_outline(300ms));
    EXPECT_TRUE(outline_becomes(100));
  }
}

// A change well inside the outline (a button lit under the hand) leaves the
// outline as it is: no reading of the page, each of which costs a whole
// repaint, while the changes go on. Should a page open a hole inside its
// outline without touching its edge, the hole is read once the page rests.
TEST_F(ShapedOutline, AChangeInsideTheOutlineIsReadOnceThePageRests) {
  ASSERT_NO_FATAL_FAILURE(show_box());
  ASSERT_EQ(script(R"(
    const box = document.body.lastElementChild;
    box.style.boxSizing = 'border-box';
    box.style.border = '10px solid #c80000';
    box.style.backgroundClip = 'padding-box';
    const spot = document.createElement('div');
    spot.style.cssText = 'position: fixed; left: 80px; top: 45px; width: 20px; height: 20px; background: #c80000;';
    document.body.appendChild(spot);
    window.__spot = (colour) => { spot.style.background = colour; };
    window.__hole = () => { box.style.background = 'transparent'; spot.remove(); };
    return true;)"), true);
  ASSERT_TRUE(outline_becomes(100));
  readings_rest();
  const int before = pictures_taken;
  for (int change = 0; change < 10; ++change) {
    script(std::string("window.__spot('") + (change % 2 == 0 ? "#00c800" : "#c80000") + "'); return true;");
    testing::spin_for(60ms);
  }
  EXPECT_EQ(pictures_taken - before, 0) << "readings of the page while only the inside of its outline changed";

  script("window.__hole(); return true;");
  GtkWindow* panel = host->window("main");
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(panel));
  EXPECT_TRUE(spin_until([&] {
    const testing::XShapeMask shape = testing::x_shape_of(panel);
    return !shape.contains(90 * scale, 55 * scale) && shape.contains(45 * scale, 55 * scale) &&
           shape.contains(135 * scale, 55 * scale);
  }, 5s)) << "the hole inside the outline never came to the window's shape";
}

// A focused field's caret blinks inside the outline: the page at rest with
// it is not read again at each blink (each reading a whole repaint).
TEST_F(ShapedOutline, ABlinkingCaretIsNotReadAgainAndAgain) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(open_glance());
  GtkWindow* panel = host->window("main");
  gtk_window_present(panel);
  gtk_widget_grab_focus(GTK_WIDGET(view));
  ASSERT_EQ(script("document.querySelector('input').focus(); return document.activeElement?.tagName;"), "INPUT");
  testing::spin_for(1s);
  int draws = 0;
  const gulong counting = g_signal_connect(view, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer n) -> gboolean {
                                             ++*static_cast<int*>(n);
                                             return FALSE;
                                           }), &draws);
  const int before = pictures_taken;
  testing::spin_for(4s);
  g_signal_handler_disconnect(view, counting);
  ASSERT_GE(draws, 3) << "the caret did not blink";
  EXPECT_LE(pictures_taken - before, 1) << "readings of the page over " << draws << " draws of a blinking caret";
}

// The page's own size requests (as its mode changes) resize the window
// under the pointer: at no moment may the window be without an outline,
// where a click would fall through to the window below, and once the page
// rests the outline is what it draws.
TEST_F(ShapedOutline, AResizeKeepsAnOutlineUntilThePagesNewOneIsKnown) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(open_glance());
  GtkWindow* panel = host->window("main");
  std::string misfit;
  ASSERT_TRUE(spin_until([&] {
    return (misfit = testing::shape_misfit(testing::x_shape_of(panel), page_picture(view).get())).empty();
  }, kPatience)) << misfit;
  for (const char* mode : {R"({mode: 'glance', rows: 1, captions: 0, compact: false})",
                           R"({mode: 'glance', rows: 3, captions: 1, compact: false})",
                           R"({mode: 'topTen', rows: 3, captions: 0, compact: false})",
                           R"({mode: 'glance', rows: 0, captions: 0, compact: true})",
                           R"({mode: 'glance', rows: 3, captions: 0, compact: false})"}) {
    SCOPED_TRACE(mode);
    script(std::string("window.__TOVLANE__.invoke('set_mode', ") + mode + "); return true;");
    EXPECT_FALSE(ever_without_outline(1s)) << "the window had no outline while its size changed";
    EXPECT_TRUE(spin_until([&] {
      return (misfit = testing::shape_misfit(testing::x_shape_of(panel), page_picture(view).get())).empty();
    }, kPatience)) << misfit;
  }
}

// Each reading of the outline costs the web process a whole repaint, and the
// view another. A resize is read once the view has drawn at its new size:
// a reading taken at the resize itself was followed, while it was on its
// way, by that draw, which asked for a second reading of the same page.
TEST_F(ShapedOutline, AResizeIsReadOnceTheViewHasDrawnAtItsNewSize) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(open_glance());
  GtkWindow* panel = host->window("main");
  std::string misfit;
  // The readings since `before` when the view first draws at another height
  // than `height`; -1 until it does.
  struct FirstDraw {
    int height = 0;
    int before = 0;
    int readings = -1;
  } first;
  const gulong watching = g_signal_connect(view, "draw", G_CALLBACK(+[](GtkWidget* widget, cairo_t*, gpointer data) {
    auto* first = static_cast<FirstDraw*>(data);
    if (first->readings < 0 && gtk_widget_get_allocated_height(widget) != first->height)
      first->readings = pictures_taken - first->before;
    return FALSE;
  }), &first);
  for (int round = 0; round < 3; ++round)
    for (const bool compact : {true, false}) {
      SCOPED_TRACE(std::string(compact ? "narrowed" : "widened") + " in round " + std::to_string(round));
      ASSERT_TRUE(spin_until([&] {
        return (misfit = testing::shape_misfit(testing::x_shape_of(panel), page_picture(view).get())).empty();
      }, kPatience)) << misfit;
      readings_rest();  // after the test's own picture too
      first = FirstDraw{gtk_widget_get_allocated_height(GTK_WIDGET(view)), pictures_taken};
      script(std::string("window.__TOVLANE__.invoke('set_mode', {mode: 'glance', rows: 3, captions: 1, compact: ") +
             (compact ? "true" : "false") + "}); return true;");
      ASSERT_TRUE(spin_until([&] { return first.readings >= 0; }, kPatience)) << "the view never drew at its new size";
      EXPECT_EQ(first.readings, 0) << "readings of the page before the view drew at its new size";
    }
  g_signal_handler_disconnect(view, watching);
}

// --- with xcompmgr: shaped windows all the same ------------------------------------

class DrawingWithACompositor : public WindowDrawing {
 protected:
  void SetUp() override {
    WindowDrawing::SetUp();
    ASSERT_TRUE(compositor.start());
  }
};

TEST_F(DrawingWithACompositor, TheDotIsRoundAndAFadedNoticeLeavesNothingBehind) {
  check_notice_fades("composited");
}

TEST_F(DrawingWithACompositor, ADraggedRowLeavesNothingBehind) { check_row_drag("composited"); }

TEST_F(DrawingWithACompositor, TheWheelShowsOnlyWhatItsPageDraws) { check_wheel("composited"); }

// Hardware acceleration costs the app and its web process far more memory
// than the small pages are worth: the views render in software with a
// compositor too.
TEST_F(DrawingWithACompositor, ThePagesRenderInSoftware) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(services.create_wheel(*app).ok());
  for (const char* label : {"main", "wheel"})
    EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(host->view(label))),
              WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER)
        << label;
}

// The compositor goes and comes back while the glance shows.
TEST_F(DrawingWithACompositor, FollowsTheCompositorAsItComesAndGoes) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(open_glance());
  EXPECT_TRUE(shows_page("main", "switch-composited"));
  ASSERT_TRUE(compositor.stop());
  EXPECT_TRUE(shows_page("main", "switch-shaped"));
  ASSERT_TRUE(compositor.start());
  EXPECT_TRUE(shows_page("main", "switch-composited-again"));
}

}  // namespace
}  // namespace tovlane::desktop
