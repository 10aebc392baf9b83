// The main panel as a real X11 window: each suite runs in a private desktop
// session of its own (see desktop/CMakeLists.txt), with or without openbox,
// beside a dock or at scale 2. The page changes the display mode through the
// bridge, as the panel page does; xwininfo, xprop and xdotool report what a
// user would see. Every check waits for its condition.
//
// The window shows the real panel page, which reports its own mode once it
// has drawn: each check waits for that report before it drives the window,
// so that the page's report never lands after the check's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "desktop/app/commands.h"
#include "desktop/app/config.h"
#include "desktop/app/startup_services.h"
#include "desktop/framework/bridge.h"
#include "desktop/framework/gtk/glib_main_thread.h"
#include "desktop/framework/gtk/gtk_window_system.h"
#include "desktop/framework/gtk/web_view_host.h"
#include "desktop/framework/memory/memory_status_bar.h"
#include "desktop/panel/nudges.h"
#include "desktop/state/lists.h"
#include "desktop/state/open_list.h"
#include "desktop/tests/gtk_test_support.h"
#include "desktop/tests/panel/x_window_shape.h"
#include "desktop/tests/window_info.h"
#include "desktop/window/anchor_file.h"
#include "desktop/window/floating_panel.h"
#include "desktop/window/placement.h"
#include "desktop/window/pointer_tracking.h"
#include "desktop/window/settings_window.h"

// Last: the X11 headers define macros that clash with GoogleTest.
#include <gdk/gdkx.h>

namespace tovlane::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::run;
using testing::run_script;
using testing::spin_for;
using testing::spin_until;
using testing::wait_for_bridge;

constexpr auto kPatience = 20s;  // for the window manager and X server, under load

using testing::field;
using testing::Seen;
using testing::seen;

unsigned long xid_of(GtkWindow* window) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  return native != nullptr ? gdk_x11_window_get_xid(native) : 0;
}

std::string active_window() { return run("xdotool getactivewindow"); }

// Whether the X server puts the pointer in `xid`, as it would route a press
// there: through the window manager's frame, whose outline follows the
// window's own only once the window manager has heard of it.
bool pointer_in(unsigned long xid) {
  Display* display = gdk_x11_get_default_xdisplay();
  Window at = DefaultRootWindow(display);
  while (at != xid) {
    Window root = 0;
    Window child = 0;
    int root_x = 0;
    int root_y = 0;
    int x = 0;
    int y = 0;
    unsigned int buttons = 0;
    if (!XQueryPointer(display, at, &root, &child, &root_x, &root_y, &x, &y, &buttons) || child == 0) return false;
    at = child;
  }
  return true;
}

// Where each window stands in the window manager's stacking order, bottom first.
std::vector<unsigned long> stacking() {
  const std::string stacking = run("xprop -root _NET_CLIENT_LIST_STACKING");
  std::smatch ids;
  std::vector<unsigned long> order;
  for (std::string rest = stacking; std::regex_search(rest, ids, std::regex("0x[0-9a-f]+")); rest = ids.suffix())
    order.push_back(std::stoul(ids.str(), nullptr, 16));
  return order;
}

bool stacked_above(unsigned long upper, unsigned long lower) {
  const std::vector<unsigned long> order = stacking();
  const auto at = [&](unsigned long xid) { return std::find(order.begin(), order.end(), xid) - order.begin(); };
  return at(upper) > at(lower) && at(upper) < static_cast<long>(order.size());
}

// Waits until the window manager holds the window as a panel: on every
// workspace (openbox keeps that as the desktop number), above the others,
// outside the taskbar and the pager.
::testing::AssertionResult held_as_panel(unsigned long xid, std::chrono::seconds patience) {
  const std::string id = std::to_string(xid);
  std::string desktop;
  std::string state;
  if (spin_until([&] {
        desktop = run("xprop -id " + id + " _NET_WM_DESKTOP");
        state = run("xprop -id " + id + " _NET_WM_STATE");
        return desktop.find("= 4294967295") != std::string::npos &&
               state.find("_NET_WM_STATE_ABOVE") != std::string::npos &&
               state.find("_NET_WM_STATE_SKIP_TASKBAR") != std::string::npos &&
               state.find("_NET_WM_STATE_SKIP_PAGER") != std::string::npos;
      }, patience))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << desktop << state;
}

class PanelWindow : public testing::GtkAppTest {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("tovlane-panel-window-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "app.tovlane");
    commands = build_command_table();
    heard = [this](const Call& call) {
      calls.emplace_back(call.name, testing::args_of(call));
    };
    const std::string data_home = root.string();
    ASSERT_NO_FATAL_FAILURE(start_app(WebViewHost::Options{embedded_pages(), kSecurityPolicy, {}, true},
                                      [data_home](const char* name) -> std::optional<std::string> {
                                        if (std::string_view(name) == "XDG_DATA_HOME") return data_home;
                                        return std::nullopt;
                                      }));
  }

  void TearDown() override {
    if (other != nullptr) gtk_widget_destroy(other);
    if (backdrop != nullptr) gtk_widget_destroy(backdrop);
    GtkAppTest::TearDown();
    fs::remove_all(root);
  }

  // As start-up does: the configuration's hidden main window, the placement
  // state from the anchor file (if any), then the conversion. Returns once
  // the page has reported the mode for what it draws: with no list, the
  // empty page's; with `list_rows`, the mode for that many glance rows.
  void start(const std::optional<std::string>& anchor_file = std::nullopt, int list_rows = 0) {
    if (anchor_file) std::ofstream(root / "app.tovlane" / window::kAnchorFileName) << *anchor_file;
    ASSERT_TRUE(windows->create_window(build_app_config().main_window).ok());
    ASSERT_TRUE(services.load_placement(*app).ok());
    ASSERT_TRUE(services.convert_main_panel(*app).ok());
    view = host->view("main");
    ASSERT_TRUE(wait_for_bridge(view));
    ASSERT_TRUE(spin_until([&] { return heard_call("set_mode", {{"rows", list_rows}}); }, kPatience))
        << "the page reported no mode for " << list_rows << " rows";
  }

  // The modes the page reported from the call `from` on.
  std::vector<std::string> modes_since(size_t from) const {
    std::vector<std::string> modes;
    for (size_t at = from; at < calls.size(); ++at)
      if (calls[at].first == "set_mode") modes.push_back(calls[at].second.value("mode", ""));
    return modes;
  }

  // Whether the host has answered a call named `name` whose arguments hold `args`.
  bool heard_call(const std::string& name, const nlohmann::json& args = nlohmann::json::object()) const {
    auto holds = [&](const nlohmann::json& given) {
      if (!given.is_object()) return false;
      for (const auto& [key, value] : args.items())
        if (!given.contains(key) || given[key] != value) return false;
      return true;
    };
    for (const auto& [called, given] : calls)
      if (called == name && holds(given)) return true;
    return false;
  }

  // A list in the app's data folder holding one item, for the page and the
  // wheel to read; gives the item's id.
  // Opens the wheel for `item` from the active panel, and the user clicks
  // into it: the wheel has the focus. `wheel` is its X window.
  void open_wheel_with_the_focus(const std::string& item, unsigned long& wheel) {
    ASSERT_TRUE(services.create_wheel(*app).ok());
    activate(panel());
    EXPECT_EQ(invoke("open_wheel", {{"id", item}, {"x", 100}, {"y", 60}}), nullptr);
    wheel = xid_of(host->window("wheel"));
    ASSERT_TRUE(spin_until([&] { return seen(wheel).viewable; }, kPatience));
    activate(wheel);
  }
  std::string hold_one_item(const std::string& title, bool pinned = false) {
    auto facade = memory_list_opener()(root / "app.tovlane" / "tovlane.db");
    if (!facade.ok()) {
      ADD_FAILURE() << facade.error();
      return "";
    }
    auto id = facade->add(title, std::nullopt, true, std::nullopt);
    EXPECT_TRUE(id.ok());
    if (id.ok() && pinned) {
      EXPECT_TRUE(facade->pin(*id).ok());
    }
    app->state().manage(std::make_shared<Lists>(
        Lists{std::make_shared<PoisonableMutex<ListFacade>>(std::move(*facade))}));
    return id.ok() ? id->to_string() : "";
  }

  nlohmann::json invoke(const std::string& command, const nlohmann::json& args = nlohmann::json::object()) {
    return run_script(view, "return await window.__TOVLANE__.invoke(" + nlohmann::json(command).dump() + ", " +
                                args.dump() + ");");
  }

  void set_mode(const std::string& mode, int rows = 3, int captions = 1, bool compact = false) {
    EXPECT_EQ(invoke("set_mode", {{"mode", mode}, {"rows", rows}, {"captions", captions}, {"compact", compact}}),
              nullptr)
        << mode;
  }

  unsigned long panel() { return xid_of(host->window("main")); }

  // Waits until xwininfo reports the panel as expected.
  ::testing::AssertionResult shows(Seen expected) {
    Seen last;
    if (spin_until([&] { return (last = seen(panel())) == expected; }, kPatience))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the panel shows " << last << ", not " << expected;
  }

  // The colour of one pixel of the screen, as "#RRGGBB".
  static std::string pixel(int x, int y) {
    std::smatch found;
    std::string text = run("import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) + " txt:-");
    return std::regex_search(text, found, std::regex("#[0-9A-Fa-f]{6}")) ? found.str() : "";
  }

  // A light desktop behind the panel, so that pictures show where it is.
  void show_backdrop() {
    backdrop = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_type_hint(GTK_WINDOW(backdrop), GDK_WINDOW_TYPE_HINT_DESKTOP);
    gtk_window_set_default_size(GTK_WINDOW(backdrop), 1280, 800);
    gtk_window_move(GTK_WINDOW(backdrop), 0, 0);
    gtk_window_set_accept_focus(GTK_WINDOW(backdrop), FALSE);
    gtk_widget_show(backdrop);
    ASSERT_TRUE(spin_until([] { return pixel(640, 400) != "#000000" && !pixel(640, 400).empty(); }, kPatience));
  }

  // A picture of the screen once the panel's page has drawn at `inside`.
  void picture(const std::string& name, int x, int y) {
    const std::string desktop = pixel(640, 400);
    EXPECT_TRUE(spin_until([&] { return pixel(x, y) != desktop; }, kPatience)) << name;
    fs::create_directories(TOVLANE_ARTEFACTS_DIR);
    run("import -window root " + std::string(TOVLANE_ARTEFACTS_DIR) + "/" + name + ".png");
  }

  static void wait_for_window_manager() {
    ASSERT_TRUE(spin_until([] { return run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
                                       std::string::npos; }, kPatience))
        << "no window manager: run inside scripts/desktop-session --wm";
  }

  // An ordinary window of another kind, active, for focus to move to.
  void show_other_window() {
    other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(other), "Another app");
    gtk_window_set_default_size(GTK_WINDOW(other), 300, 200);
    gtk_window_move(GTK_WINDOW(other), 100, 300);
    gtk_widget_show(other);
    activate(xid_of(GTK_WINDOW(other)));
  }

  static void activate(unsigned long xid) {
    const std::string id = std::to_string(xid);
    run("xdotool windowactivate " + id);
    ASSERT_TRUE(spin_until([&] { return std::stoul("0" + active_window()) == xid; }, kPatience)) << id;
  }

  fs::path root;
  StartupServices services;
  std::vector<std::pair<std::string, nlohmann::json>> calls;  // each answered page call, with its arguments
  WebKitWebView* view = nullptr;
  GtkWidget* other = nullptr;
  GtkWidget* backdrop = nullptr;
};

// --- without a window manager: the hints as the panel sets them -------------

using PanelWithoutWindowManager = PanelWindow;

TEST_F(PanelWithoutWindowManager, IsAUtilityWindowAboveOthersOnEveryWorkspaceOutsideTheTaskbar) {
  start();
  set_mode("minimal");
  ASSERT_TRUE(shows({1242, 10, 28, 28, true}));
  const std::string id = std::to_string(panel());
  EXPECT_NE(run("xprop -id " + id + " _NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_UTILITY"), std::string::npos);
  const std::string state = run("xprop -id " + id + " _NET_WM_STATE");
  for (const char* atom : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                           "_NET_WM_STATE_SKIP_PAGER"})
    EXPECT_NE(state.find(atom), std::string::npos) << atom << " in " << state;
}

// --- under openbox ---------------------------------------------------------------

class PanelUnderOpenbox : public PanelWindow {
 protected:
  void SetUp() override {
    PanelWindow::SetUp();
    wait_for_window_manager();
  }

  // The glance shown beside another application's window, its page keeping
  // every "panel-focus" it hears in `window.__focus`.
  void start_recording_focus_beside_another_window() {
    start();
    ASSERT_EQ(run_script(view, R"(
      window.__focus = [];
      await window.__TOVLANE__.listen("panel-focus", (e) => window.__focus.push(e.payload));
      return true;)"), true);
    set_mode("glance");
    ASSERT_TRUE(shows({910, 10, 360, 202, true}));
    show_other_window();
  }
};

// The page holds no list and draws its dot in the middle of whatever size
// the check gives the window; the pictures wait for the dot there.
TEST_F(PanelUnderOpenbox, EachModeSizesAndPlacesThePanelAndHiddenUnmapsIt) {
  show_backdrop();
  start();
  set_mode("minimal");
  ASSERT_TRUE(shows({1242, 10, 28, 28, true}));
  picture("panel-minimal", 1256, 24);
  set_mode("glance", 3, 1, false);
  ASSERT_TRUE(shows({910, 10, 360, 202, true}));
  picture("panel-glance", 1090, 111);
  set_mode("topTen");
  ASSERT_TRUE(shows({910, 10, 360, 560, true}));
  picture("panel-top-ten", 1090, 290);
  set_mode("minimal");  // shrinks back
  ASSERT_TRUE(shows({1242, 10, 28, 28, true}));
  set_mode("hidden");
  ASSERT_TRUE(shows({1242, 10, 28, 28, false}));
  set_mode("glance", 0, 0, true);
  ASSERT_TRUE(shows({910, 10, 360, 50, true}));
  EXPECT_EQ(invoke("window_grows_up"), false);
}

TEST_F(PanelUnderOpenbox, ABottomRightAnchorGrowsUpAndLeftKeepingItsCorner) {
  start(R"({"monitor":"screen","horizontal":"end","vertical":"end","insetX":10,"insetY":10})");
  EXPECT_EQ(invoke("window_grows_up"), true);
  show_backdrop();
  set_mode("topTen");
  ASSERT_TRUE(shows({910, 230, 360, 560, true}));
  picture("panel-top-ten-bottom-right", 1090, 510);
  set_mode("minimal");
  ASSERT_TRUE(shows({1242, 762, 28, 28, true}));
}

// The window manager forgets a withdrawn window's states: each show from
// hidden sets them again.
TEST_F(PanelUnderOpenbox, KeepsItsHintsUnderTheWindowManagerAtEveryShow) {
  start();
  const std::string id = std::to_string(panel());
  for (int show = 1; show <= 3; ++show) {
    SCOPED_TRACE("show " + std::to_string(show));
    set_mode("minimal");
    ASSERT_TRUE(shows({1242, 10, 28, 28, true}));
    EXPECT_NE(run("xprop -id " + id + " _NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_UTILITY"), std::string::npos);
    EXPECT_TRUE(held_as_panel(panel(), kPatience));
    set_mode("hidden");
    ASSERT_TRUE(shows({1242, 10, 28, 28, false}));
  }
}

TEST_F(PanelUnderOpenbox, ModesNeverTakeTheFocusAndOnlyMakeKeyWindowDoes) {
  start();
  show_other_window();
  const std::string before = active_window();
  for (const char* mode : {"minimal", "glance", "topTen", "hidden", "minimal"}) {
    set_mode(mode);
    // The mode has taken effect before the active window is read again.
    ASSERT_TRUE(spin_until([&] { return seen(panel()).viewable == (std::string(mode) != "hidden"); }, kPatience));
    EXPECT_EQ(active_window(), before) << mode;
    EXPECT_FALSE(panel::is_key(*app, "main")) << mode;
  }
  panel::make_key_window(*app, "main");
  EXPECT_TRUE(spin_until([&] { return std::stoul("0" + active_window()) == panel(); }, kPatience));
  EXPECT_TRUE(spin_until([&] { return panel::is_key(*app, "main"); }, kPatience));
}

TEST_F(PanelUnderOpenbox, FocusChangesReachThePageOnceEachAlsoAfterASecondConversion) {
  ASSERT_NO_FATAL_FAILURE(start_recording_focus_beside_another_window());

  for (int conversion = 1; conversion <= 2; ++conversion) {
    if (conversion == 2) {
      ASSERT_TRUE(services.convert_main_panel(*app).ok());
    }
    ASSERT_EQ(run_script(view, "window.__focus = []; return true;"), true);
    activate(panel());
    activate(xid_of(GTK_WINDOW(other)));
    nlohmann::json got;
    EXPECT_TRUE(spin_until([&] { return (got = run_script(view, "return window.__focus;")).size() >= 2; }, kPatience));
    EXPECT_EQ(got, (nlohmann::json{true, false})) << "conversion " << conversion;
  }
}

// The window manager gives no focus to a window that takes none: the page,
// told at once that the panel has the focus, hears that it has not.
TEST_F(PanelUnderOpenbox, AFocusRequestTheWindowManagerRefusesIsReportedBackAsNoFocus) {
  ASSERT_NO_FATAL_FAILURE(start_recording_focus_beside_another_window());
  gtk_window_set_accept_focus(host->window("main"), FALSE);
  panel::make_key_window(*app, "main");
  nlohmann::json got;
  EXPECT_TRUE(spin_until([&] { return (got = run_script(view, "return window.__focus;")).size() >= 2; }, kPatience));
  EXPECT_EQ(got, (nlohmann::json{true, false}));
  EXPECT_FALSE(panel::is_key(*app, "main"));
  EXPECT_EQ(std::stoul("0" + active_window()), xid_of(GTK_WINDOW(other)));
}

// The settings window's whole frame, title bar included, stands in the
// middle of the screen.
TEST_F(PanelUnderOpenbox, TheSettingsWindowOpensWithItsWholeFrameCentred) {
  ASSERT_TRUE(show_settings(*app).ok());
  const unsigned long settings = xid_of(host->window("settings"));
  ASSERT_TRUE(spin_until([&] { return seen(settings).viewable; }, kPatience));
  std::smatch found;
  const std::string extents = run("xprop -id " + std::to_string(settings) + " _NET_FRAME_EXTENTS");
  ASSERT_TRUE(std::regex_search(extents, found, std::regex("= (\\d+), (\\d+), (\\d+), (\\d+)"))) << extents;
  const int left = std::stoi(found[1]), right = std::stoi(found[2]), top = std::stoi(found[3]),
            bottom = std::stoi(found[4]);
  ASSERT_GT(top, 0) << "the window manager drew no title bar";
  const Seen page = seen(settings);
  const int above = page.y - top;
  const int below = 800 - (page.y + page.height + bottom);
  const int before = page.x - left;
  const int after = 1280 - (page.x + page.width + right);
  EXPECT_LE(std::abs(above - below), 1) << above << " px above, " << below << " px below";
  EXPECT_LE(std::abs(before - after), 1) << before << " px left, " << after << " px right";
  EXPECT_GE(above, 0);
}

// --- beside a dock that reserves the top 30 pixels ---------------------------------

class PanelBesideADock : public PanelUnderOpenbox {};

TEST_F(PanelBesideADock, StaysInsideTheWorkArea) {
  GtkWidget* dock = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_type_hint(GTK_WINDOW(dock), GDK_WINDOW_TYPE_HINT_DOCK);
  gtk_window_set_default_size(GTK_WINDOW(dock), 1280, 30);
  gtk_widget_realize(dock);
  GdkWindow* native = gtk_widget_get_window(dock);
  const gulong strut[12] = {0, 0, 30, 0, 0, 0, 0, 0, 0, 1279, 0, 0};
  gdk_property_change(native, gdk_atom_intern_static_string("_NET_WM_STRUT_PARTIAL"),
                      gdk_atom_intern_static_string("CARDINAL"), 32, GDK_PROP_MODE_REPLACE,
                      reinterpret_cast<const guchar*>(strut), 12);
  gtk_widget_show(dock);
  ASSERT_TRUE(spin_until([&] {
    auto monitors = windows->monitors();
    return !monitors.empty() && monitors[0].work_area.position.y == 30;
  }, kPatience));

  start();
  set_mode("minimal");
  EXPECT_TRUE(shows({1242, 40, 28, 28, true}));
  gtk_widget_destroy(dock);
}

// --- at scale 2 (GDK_SCALE=2) ------------------------------------------------------

class PanelAtScale2 : public PanelUnderOpenbox {};

TEST_F(PanelAtScale2, PlacesAndSizesInPhysicalPixels) {
  start();
  ASSERT_EQ(gdk_monitor_get_scale_factor(gdk_display_get_monitor(gdk_display_get_default(), 0)), 2)
      << "run with GDK_SCALE=2";
  set_mode("minimal");
  EXPECT_TRUE(shows({1204, 20, 56, 56, true}));
  set_mode("glance", 3, 1, false);
  EXPECT_TRUE(shows({1280 - 20 - 720, 20, 720, 404, true}));
}

// --- pointer tracking, drags and the wheel under openbox ----------------------

class PointerUnderOpenbox : public PanelUnderOpenbox {
 protected:
  // A glance panel at (910, 10) with the pointer tick running; the page
  // keeps every event named in `events`.
  void start_tracking(const std::vector<std::string>& events, int list_rows = 0) {
    ASSERT_NO_FATAL_FAILURE(start(std::nullopt, list_rows));
    ASSERT_EQ(run_script(view, "window.__seen = []; for (const name of " + nlohmann::json(events).dump() +
                                   ") await window.__TOVLANE__.listen(name, (e) => window.__seen.push([name, "
                                   "e.payload])); return true;"),
              true);
    // Away from the panel, wherever the last check left it: the page opens
    // its glance for a pointer over it.
    run("xdotool mousemove 640 790");
    window::track_pointer(*app);
    set_mode("glance", 3, 1, false);
    ASSERT_TRUE(shows({910, 10, 360, 202, true}));
  }
  // Waits until the page has seen `count` events; gives them all.
  nlohmann::json seen_events(size_t count) {
    nlohmann::json got;
    spin_until([&] { return (got = run_script(view, "return window.__seen;")).size() >= count; }, kPatience);
    return got;
  }
  // The page's record of events, [[name, payload], ...].
  static nlohmann::json events(const std::vector<std::pair<std::string, nlohmann::json>>& list) {
    nlohmann::json all = nlohmann::json::array();
    for (const auto& [name, payload] : list) all.push_back(nlohmann::json::array({name, payload}));
    return all;
  }
  fs::path anchor_file() const { return root / "app.tovlane" / window::kAnchorFileName; }
  // The anchor file's text, once it holds `expected` (or at the end of the patience).
  std::string anchor_text_once(const nlohmann::json& expected) const {
    std::string text;
    spin_until([&] {
      std::ifstream in(anchor_file(), std::ios::binary);
      text.assign(std::istreambuf_iterator<char>(in), {});
      return nlohmann::json::parse(text, nullptr, false) == expected;
    }, kPatience);
    return text;
  }
  // The pointer comes onto the glance at (930, 30) and the page opens it; the
  // check sizes it as before, then the hand presses on its background: the
  // page's own press handler sends begin_drag, then the bridge's drag hands
  // the pointer to the window manager, which the panel sees as the pointer
  // leaving it (the pointer stays put).
  void press_on_the_glance() {
    run("xdotool mousemove 930 30");
    ASSERT_TRUE(spin_until([&] { return heard_call("set_mode", {{"mode", "glance"}, {"rows", 0}}); }, kPatience));
    set_mode("glance", 3, 1, false);
    ASSERT_TRUE(shows({910, 10, 360, 202, true}));
    // The hand presses once it sees the glance: until the page has drawn it,
    // the window's outline may still be the dot's.
    ASSERT_TRUE(spin_until([&] { return testing::x_shape_of(host->window("main")).contains(20, 20); }, kPatience))
        << "the glance is never drawn under the hand";
    bool taken = false;
    const gulong watch = g_signal_connect(
        host->window("main"), "leave-notify-event",
        G_CALLBACK(+[](GtkWidget*, GdkEventCrossing*, gpointer data) -> gboolean {
          *static_cast<bool*>(data) = true;
          return FALSE;
        }),
        &taken);
    run("xdotool mousedown 1");
    const bool dragging = spin_until([&] { return heard_call("begin_drag") && taken; }, kPatience);
    g_signal_handler_disconnect(host->window("main"), watch);
    ASSERT_TRUE(dragging) << (heard_call("begin_drag") ? "the window manager did not take the pointer"
                                                       : "the page sent no begin_drag")
                          << "; the panel shows " << seen(panel()) << " and under the press the page has "
                          << run_script(view, "const m = document.querySelector('[data-mode]')?.dataset.mode; "
                                              "const e = document.elementFromPoint(20, 20); "
                                              "return [m, e ? e.outerHTML.slice(0, 160) : null];");
  }
  // xcompmgr, ended with the test.
  void start_compositor() {
    compositor_pid = run("sh -c 'xcompmgr >/dev/null 2>&1 & echo $!'");
    ASSERT_TRUE(spin_until([] { return gdk_screen_is_composited(gdk_screen_get_default()); }, kPatience))
        << "the screen did not become composited: run scripts/setup";
  }
  void TearDown() override {
    if (!compositor_pid.empty()) run("kill " + compositor_pid);
    PanelUnderOpenbox::TearDown();
  }

 private:
  std::string compositor_pid;
};

// Each move comes after a rest, in which the tick rests too: the move wakes it.
TEST_F(PointerUnderOpenbox, ThePageHearsThePointerEnterMoveAndLeave) {
  start_tracking({"pointer", "pointer-at"});
  spin_for(std::chrono::seconds(1));
  run("xdotool mousemove 930 40");
  EXPECT_EQ(seen_events(2), events({{"pointer", true}, {"pointer-at", {20, 30}}}));
  spin_for(std::chrono::seconds(1));
  run("xdotool mousemove 100 600");
  EXPECT_EQ(seen_events(4),
            events({{"pointer", true}, {"pointer-at", {20, 30}}, {"pointer", false}, {"pointer-at", nullptr}}));
}

// Warps (as window managers and xdotool move the pointer) onto parts of the
// resting dot where X sends the app nothing: under another client's window,
// and onto the round dot's cut-away corner, where the desktop lies. Each
// comes after a rest long enough for the tick to rest, at another point of
// the monitor check's second; the page hears the pointer come (and opens
// its glance) and go (back to the dot) well before that check.
// Long (a rest before each warp): a session of its own.
class WarpsUnderOpenbox : public PointerUnderOpenbox {};

TEST_F(WarpsUnderOpenbox, OntoPartsOfThePanelXDoesNotReportAreHeardAtOnce) {
  start_tracking({"pointer"});
  const Seen dot{1242, 10, 28, 28, true};
  set_mode("minimal");
  ASSERT_TRUE(shows(dot));
  // Where the shape leaves the dot's top-left corner out.
  std::optional<std::pair<int, int>> corner;
  ASSERT_TRUE(spin_until([&] {
    const testing::XShapeMask shape = testing::x_shape_of(host->window("main"));
    for (int d = 0; d < 8 && !corner; ++d)
      if (shape.width == dot.width && shape.rectangles > 0 && !shape.contains(d, d)) corner = std::pair{dot.x + d, dot.y + d};
    return corner.has_value();
  }, kPatience)) << "the dot's corner is not cut away";

  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = 0x808080;
  const Window cover = XCreateWindow(other, DefaultRootWindow(other), 1250, 0, 30, 60, 0, CopyFromParent,
                                     InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(other, cover);
  XSync(other, False);

  struct Place {
    const char* name;
    std::pair<int, int> at;
  };
  const Place places[] = {{"under another window", {1260, 24}}, {"the cut-away corner", *corner}};
  size_t heard = 0;
  // How long until the page's record holds one more event, and whether it is `inside`.
  auto heard_after = [&](const std::string& warp, bool inside) -> std::chrono::milliseconds {
    const auto start = std::chrono::steady_clock::now();
    run(warp);
    nlohmann::json got;
    spin_until([&] { return (got = run_script(view, "return window.__seen;")).size() > heard; }, kPatience);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(got.size(), heard + 1) << got;
    if (got.size() > heard) {
      EXPECT_EQ(got[heard], nlohmann::json::array({"pointer", inside}));
    }
    heard = got.size();
    return took;
  };
  std::string report;
  std::chrono::milliseconds worst{0};
  for (const Place& place : places)
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(std::string(place.name) + ", round " + std::to_string(round));
      ASSERT_TRUE(shows(dot));
      spin_for(1500ms + std::chrono::milliseconds(230 * round));  // the tick rests
      const auto in = heard_after("xdotool mousemove " + std::to_string(place.at.first) + " " +
                                      std::to_string(place.at.second), true);
      ASSERT_TRUE(spin_until([&] { return seen(panel()).height > dot.height; }, kPatience)) << "the glance did not open";
      spin_for(1500ms + std::chrono::milliseconds(230 * round));
      const auto out = heard_after("xdotool mousemove 640 790", false);
      report += std::string("\n  ") + place.name + ": in " + std::to_string(in.count()) + " ms, out " +
                std::to_string(out.count()) + " ms";
      worst = std::max({worst, in, out});
    }
  XDestroyWindow(other, cover);
  XCloseDisplay(other);
  // Heard at once takes about two ticks (80 ms) on a quiet machine; the look
  // at the monitors, which alone heard such warps, comes once a second.
  EXPECT_LT(worst, 500ms) << report;
  std::printf("warps heard:%s\n", report.c_str());
}

TEST_F(PointerUnderOpenbox, APanelMovedWithoutADragGoesBackOnceItRests) {
  start_tracking({});
  // The move itself may be undone before xwininfo could see it: GTK's
  // configure events tell that it happened.
  bool moved = false;
  const gulong watch = g_signal_connect(
      host->window("main"), "configure-event",
      G_CALLBACK(+[](GtkWidget*, GdkEventConfigure* event, gpointer data) -> gboolean {
        if (event->x == 860 && event->y == 60) *static_cast<bool*>(data) = true;
        return FALSE;
      }),
      &moved);
  run("xdotool windowmove " + std::to_string(panel()) + " 860 60");
  const bool seen_moving = spin_until([&] { return moved; }, kPatience);
  g_signal_handler_disconnect(host->window("main"), watch);
  ASSERT_TRUE(seen_moving) << "the move was not seen";
  EXPECT_TRUE(shows({910, 10, 360, 202, true}));
  EXPECT_FALSE(fs::exists(anchor_file()));
}

TEST_F(PointerUnderOpenbox, APressOnThePageDragsThePanelToItsNewAnchor) {
  start_tracking({"grows-up"});
  ASSERT_NO_FATAL_FAILURE(press_on_the_glance());
  // In steps, as a hand moves, in one command so that the drag window
  // (1.5 s from the press, renewed by each move) cannot close mid-way.
  std::string moves = "xdotool";
  for (int step = 1; step <= 4; ++step)
    moves += " mousemove " + std::to_string(930 - 200 * step) + " " + std::to_string(30 + 125 * step);
  run(moves + " mouseup 1");
  EXPECT_TRUE(shows({110, 510, 360, 202, true}));
  // A hand that pauses mid-way has the pause adopted too; the drop wins.
  const std::string expected = "{\n  \"monitor\": \"screen\",\n  \"horizontal\": \"start\",\n  \"vertical\": \"end\",\n"
                               "  \"insetX\": 110.0,\n  \"insetY\": 88.0\n}";
  EXPECT_EQ(anchor_text_once(nlohmann::json::parse(expected)), expected);
  const nlohmann::json got = seen_events(1);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), nlohmann::json::array({"grows-up", true})) << got;
}

// Slow drags of the glance by its background, as a hand makes them: the
// window manager moves the panel's frame at every step, and tells the panel
// itself where it went only at the release.
class DragUnderOpenbox : public PointerUnderOpenbox {
 protected:
  // Drags the pressed glance from (930, 30) to (250, 450) in steps of a few
  // pixels 30 ms apart (about 3.6 s) and lets go, with a picture of the screen
  // half-way. Gives how often the hand was seen outside the panel's frame,
  // or the frame not at the glance's size, and the first time.
  std::string drag_slowly(const std::string& name) {
    constexpr int kSteps = 120;
    std::string hand = "xdotool";
    for (int step = 1; step <= kSteps; ++step)
      hand += " mousemove " + std::to_string(930 - 680 * step / kSteps) + " " +
              std::to_string(30 + 420 * step / kSteps) + " sleep 0.03";
    hand += " mouseup 1";
    fs::create_directories(TOVLANE_ARTEFACTS_DIR);
    const std::string picture = std::string(TOVLANE_ARTEFACTS_DIR) + "/" + name + "-half-way.png";
    const std::string command = "(sleep 1.8; import -window root " + picture + ") & " + hand + "; wait";
    std::future<int> done = std::async(std::launch::async, [command] { return std::system(command.c_str()); });
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(host->window("main")));
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    std::string first_astray;
    int astray = 0;
    spin_until([&] {
      if (done.wait_for(0s) == std::future_status::ready) return true;
      GdkRectangle frame{};
      gdk_window_get_frame_extents(native, &frame);
      int x = 0;
      int y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      if (frame.width == 360 && frame.height == 202 && x >= frame.x && y >= frame.y && x < frame.x + frame.width &&
          y < frame.y + frame.height)
        return false;
      if (astray++ == 0)
        first_astray = "first with the hand at (" + std::to_string(x) + ", " + std::to_string(y) +
                       ") and the panel at (" + std::to_string(frame.x) + ", " + std::to_string(frame.y) + ") " +
                       std::to_string(frame.width) + " x " + std::to_string(frame.height);
      return false;
    }, 60s);
    return astray == 0 ? "" : std::to_string(astray) + " times astray, " + first_astray;
  }

  // The whole check, drawn as the screen allows: the glance follows the
  // hand all the way, and stays where it was let go, as the new anchor.
  void drag_slowly_and_drop(const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(press_on_the_glance());
    EXPECT_EQ(drag_slowly(name), "");
    // Longer than a drag stays open without moves: a panel that goes back
    // would have done so by now.
    spin_for(window::kDragWindow + 1s);
    EXPECT_TRUE(shows({230, 430, 360, 202, true}));
    EXPECT_EQ(seen_events(1), events({{"pointer", true}})) << "the page heard the hand leave the glance";
    const nlohmann::json expected = {{"monitor", "screen"}, {"horizontal", "start"}, {"vertical", "end"},
                                     {"insetX", 230.0}, {"insetY", 168.0}};
    EXPECT_EQ(nlohmann::json::parse(anchor_text_once(expected), nullptr, false), expected);
    picture(name + "-dropped", 400, 600);
  }
};

TEST_F(DragUnderOpenbox, ASlowDragKeepsTheGlanceUnderTheHandAndLeavesItWhereLetGo) {
  ASSERT_NO_FATAL_FAILURE(show_backdrop());
  ASSERT_NO_FATAL_FAILURE(start_tracking({"pointer"}));
  drag_slowly_and_drop("panel-slow-drag");
}

TEST_F(DragUnderOpenbox, ASlowDragKeepsTheGlanceUnderTheHandAndLeavesItWhereLetGoWithACompositor) {
  ASSERT_NO_FATAL_FAILURE(show_backdrop());
  ASSERT_NO_FATAL_FAILURE(start_compositor());
  ASSERT_NO_FATAL_FAILURE(start_tracking({"pointer"}));
  drag_slowly_and_drop("panel-slow-drag-composited");
}

// The pointer fixture's suites that run in desktop sessions of their own, so
// that each stays short under a loaded machine.
class WheelUnderOpenbox : public PointerUnderOpenbox {};
class CloseRequestUnderOpenbox : public PointerUnderOpenbox {};
class DropUnderOpenbox : public PointerUnderOpenbox {
 protected:
  void SetUp() override {
    PointerUnderOpenbox::SetUp();
    // Adding refreshes the nudges.
    MemoryStatusBar& bar = this->bar.emplace(*main_thread);
    app->state().manage(std::make_shared<Nudges>(std::vector<IntervalItem>{},
                                                 *bar.plain_item("nudge-current", "", false),
                                                 *bar.check_item("nudge-sound", "", true, false),
                                                 std::make_shared<SystemRandom>(), nullptr));
  }
  void TearDown() override {
    if (!source_pid.empty()) run("kill " + source_pid);
    PointerUnderOpenbox::TearDown();
  }
  // A glance holding one pinned item, over the desktop; the page notes
  // every "dragover" it hears.
  void start_glance() {
    hold_one_item("Water the plants");
    show_backdrop();
    ASSERT_NO_FATAL_FAILURE(start_tracking({}, 1));
    ASSERT_NO_FATAL_FAILURE(note_drag_over());
  }
  static std::string at(int x, int y) { return " " + std::to_string(x) + " " + std::to_string(y); }
  void note_drag_over() {
    ASSERT_EQ(run_script(view, "window.__dragOver = false; document.addEventListener('dragover', () => { "
                               "window.__dragOver = true; }, true); return true;"),
              true);
  }
  // The other application (tests/drag_source_app.cpp, a process of its own
  // as a browser would be) offering a link; the hand presses on it and
  // begins the drag.
  void begin_link_drag() {
    source_pid = run(std::string("sh -c \"") + TOVLANE_DRAG_SOURCE +
                     " 600 100 'text/plain=Guide to the garden' 'text/uri-list=https://example.org/guide' >" +
                     source_log().string() + " 2>&1 & echo \\$!\"");
    ASSERT_TRUE(source_said("shown")) << "the source did not show";
    const Seen from = seen(std::stoul("0" + run("xdotool search --name '^Drag source$'")));
    int nudge = 0;
    ASSERT_TRUE(spin_until([&] {
      run("xdotool mousemove" + at(from.x + 20 + nudge++ % 2, from.y + 20));
      return source_said("entered", std::chrono::milliseconds(200));
    }, kPatience)) << "the pointer never came over the source";
    run("xdotool mousedown 1");
    ASSERT_TRUE(source_said("pressed")) << "the source saw no press";
    run("xdotool mousemove" + at(from.x + 40, from.y + 30));
    ASSERT_TRUE(source_said("began")) << "no drag began";
  }
  // Moves the hand over (x, y) until the page has heard the drag there.
  bool drag_over(int x, int y) {
    run_script(view, "window.__dragOver = false; return true;");
    int step = 0;
    return spin_until([&] {
      run("xdotool mousemove" + at(x + step++ % 2, y));
      return run_script(view, "return window.__dragOver;") == true;
    }, kPatience);
  }
  // The hand rests over the panel a while before it lets go, so that the
  // pointer tick's reports and the page's answers to them come between the
  // drag's entering and its drop; the page adds the link's item.
  void rest_and_drop(int x, int y) {
    for (int rest = 0; rest < 20; ++rest) {
      run("xdotool mousemove" + at(x + rest, y + rest % 3));
      spin_for(std::chrono::milliseconds(100));
    }
    let_go();
  }
  // The hand lets go where it is; the page adds the link's item.
  void let_go() {
    const bool accepted = source_said("accepted");
    run("xdotool mouseup 1");
    EXPECT_TRUE(accepted) << "the panel did not accept the drag";
    EXPECT_TRUE(spin_until([&] {
      return heard_call("add_item", {{"title", "Guide to the garden"}, {"description", "https://example.org/guide"}});
    }, kPatience));
    const nlohmann::json snapshot = invoke("snapshot");
    ASSERT_TRUE(snapshot.contains("items")) << snapshot;
    ASSERT_EQ(snapshot["items"].size(), 2u) << snapshot;
    EXPECT_EQ(snapshot["items"][1]["title"], "Guide to the garden");
    EXPECT_EQ(snapshot["items"][1]["description"], "https://example.org/guide");
  }

 private:
  fs::path source_log() const { return root / "drag-source.out"; }
  // Whether the source has written `line` (within the patience).
  bool source_said(const std::string& line, std::chrono::milliseconds patience = kPatience) const {
    return spin_until([&] {
      std::ifstream in(source_log());
      for (std::string got; std::getline(in, got);)
        if (got == line) return true;
      return false;
    }, patience);
  }

  std::optional<MemoryStatusBar> bar;
  std::string source_pid;
};

// The wheel page closes itself for an item the list does not hold: the app
// holds a list with the item the wheel opens for.
TEST_F(WheelUnderOpenbox, TheWheelOpensAboveThePanelWithoutTakingTheFocus) {
  const std::string item = hold_one_item("Water the plants");
  start_tracking({"wheel-open", "wheel-shown"}, 1);
  ASSERT_TRUE(services.create_wheel(*app).ok());
  unsigned long wheel = 0;
  show_other_window();
  for (bool panel_active : {false, true}) {
    SCOPED_TRACE(panel_active ? "panel active at open" : "another window active at open");
    if (panel_active) activate(panel());
    const std::string before = active_window();
    EXPECT_EQ(invoke("open_wheel", {{"id", item}, {"x", 100}, {"y", 60}}),
              nullptr);
    wheel = xid_of(host->window("wheel"));
    Seen last;
    EXPECT_TRUE(spin_until([&] { return (last = seen(wheel)) == Seen{860, 46, 300, 240, true}; }, kPatience)) << last;
    EXPECT_TRUE(stacked_above(wheel, panel())) << run("xprop -root _NET_CLIENT_LIST_STACKING");
    EXPECT_EQ(active_window(), before);
    EXPECT_EQ(invoke("close_wheel", {{"refocus", true}}), nullptr);
    ASSERT_TRUE(spin_until([&] { return !seen(wheel).viewable; }, kPatience));
    if (panel_active) {
      EXPECT_TRUE(spin_until([&] { return std::stoul("0" + active_window()) == panel(); }, kPatience));
    } else {
      EXPECT_EQ(active_window(), before);
    }
  }
  const std::pair<std::string, nlohmann::json> opened = {
      "wheel-open", {{"itemId", item}, {"x", 150.0}, {"y", 24.0}, {"up", false}}};
  EXPECT_EQ(seen_events(6), events({opened, {"wheel-shown", true}, {"wheel-shown", false}, opened,
                                    {"wheel-shown", true}, {"wheel-shown", false}}));
  show_backdrop();
  EXPECT_EQ(invoke("open_wheel", {{"id", item}, {"x", 100}, {"y", 60}}), nullptr);
  ASSERT_TRUE(spin_until([&] { return seen(wheel).viewable; }, kPatience));
  picture("wheel-over-panel", 1000, 150);
}

// openbox closes the active window on Alt+F4. The panel hides as the toggle
// shortcut hides it, and the shortcut brings it back, drawn, on every
// workspace.
TEST_F(CloseRequestUnderOpenbox, AltF4HidesThePanelAndTheShortcutShowsItAgainOnEveryWorkspace) {
  hold_one_item("Water the plants");
  show_backdrop();
  start_tracking({"toggle-hidden"}, 1);
  ASSERT_TRUE(services.load_toggle_shortcut(*app).ok());
  services.start_shortcut(*app);
  // The pointer comes in, the add field shows, the user clicks into it.
  run("xdotool mousemove 1000 40");
  nlohmann::json field;
  ASSERT_TRUE(spin_until([&] {
    field = run_script(view, R"(const r = document.querySelector('input[aria-label="Add an item"]')
                                  ?.getBoundingClientRect();
                                return r && r.width > 0 ? [r.x + r.width / 2, r.y + r.height / 2] : null;)");
    return field.is_array();
  }, kPatience)) << "no add field";
  // A hand clicks the field once it is seen: the page lays it out before the
  // window's outline, read from what the page drew, takes it in.
  const int field_x = field[0].get<int>();
  const int field_y = field[1].get<int>();
  ASSERT_TRUE(spin_until([&] { return testing::x_shape_of(host->window("main")).contains(field_x, field_y); },
                         kPatience))
      << "the add field is never drawn";
  // It clicks once the server has the pointer in the panel: openbox, loaded,
  // may give the panel's frame its outline after the page has drawn it.
  const Seen before = seen(panel());
  int nudge = 0;
  ASSERT_TRUE(spin_until([&] {
    run("xdotool mousemove " + std::to_string(before.x + field_x + nudge++ % 2) + " " +
        std::to_string(before.y + field_y));
    return pointer_in(panel());
  }, kPatience)) << "the pointer never came into the panel over the add field";
  run("xdotool click 1");
  ASSERT_TRUE(spin_until([&] { return std::stoul("0" + active_window()) == panel(); }, kPatience));

  const std::string closed_by = active_window();
  run("xdotool key alt+F4");
  ASSERT_TRUE(spin_until([&] { return host->window("main") == nullptr || !seen(panel()).viewable; }, kPatience))
      << "the panel still shows; Alt+F4 went to window " << closed_by << " (the panel is " << panel()
      << "), the page saw " << run_script(view, "return window.__seen;").dump() << ", modes it asked for: "
      << nlohmann::json(modes_since(0)).dump();
  ASSERT_NE(host->window("main"), nullptr) << "the close request destroyed the panel";
  EXPECT_TRUE(spin_until([&] { return heard_call("set_mode", {{"mode", "hidden"}}); }, kPatience));

  run("xdotool mousemove 640 790 key shift+super+space");
  EXPECT_EQ(seen_events(2), events({{"toggle-hidden", nullptr}, {"toggle-hidden", nullptr}}));
  ASSERT_TRUE(spin_until([&] { return seen(panel()).viewable; }, kPatience)) << "the shortcut did not show the panel";
  // Back in its resting mode: the dot, as no item is pinned.
  EXPECT_TRUE(shows({1242, 10, 28, 28, true}));
  const std::string id = std::to_string(panel());
  std::string desktop;
  EXPECT_TRUE(spin_until([&] {
    desktop = run("xprop -id " + id + " _NET_WM_DESKTOP");
    return desktop.find("= 4294967295") != std::string::npos;
  }, kPatience)) << desktop;
  picture("panel-after-alt-f4-and-shortcut", 1256, 24);
}

// Alt+F4 on the wheel closes it as the pointer leaving it does: hidden, the
// focus back on the panel, and open again at the next request.
TEST_F(CloseRequestUnderOpenbox, AltF4ClosesTheWheelAsLeavingItDoes) {
  const std::string item = hold_one_item("Water the plants");
  start_tracking({"wheel-shown"}, 1);
  unsigned long wheel = 0;
  ASSERT_NO_FATAL_FAILURE(open_wheel_with_the_focus(item, wheel));

  run("xdotool key alt+F4");
  ASSERT_TRUE(spin_until([&] { return host->window("wheel") == nullptr || !seen(wheel).viewable; }, kPatience))
      << "the wheel still shows";
  ASSERT_NE(host->window("wheel"), nullptr) << "the close request destroyed the wheel";
  EXPECT_TRUE(spin_until([&] { return std::stoul("0" + active_window()) == panel(); }, kPatience));
  EXPECT_EQ(seen_events(2), events({{"wheel-shown", true}, {"wheel-shown", false}}));

  EXPECT_EQ(invoke("open_wheel", {{"id", item}, {"x", 100}, {"y", 60}}), nullptr);
  EXPECT_TRUE(spin_until([&] { return seen(wheel).viewable; }, kPatience));
}

// A link dragged from another application onto the glance: the page reads
// the link and its text and adds the item.
TEST_F(DropUnderOpenbox, ALinkDraggedFromAnotherAppOntoTheGlanceAddsAnItem) {
  ASSERT_NO_FATAL_FAILURE(start_glance());
  ASSERT_NO_FATAL_FAILURE(begin_link_drag());
  EXPECT_TRUE(drag_over(1060, 50)) << "the page saw no drag";
  rest_and_drop(1060, 50);
  picture("panel-after-drop", 1000, 40);
}

// With a compositing manager the window takes no shape from the page's
// drawing; a drag source in another application must still learn of each
// new size. Here the panel shrinks to the dot before the drag, the drag
// comes in over the dot and the panel grows to its glance under the hand.
TEST_F(DropUnderOpenbox, APanelThatGrowsUnderTheDragTakesTheDropWithACompositor) {
  ASSERT_NO_FATAL_FAILURE(start_compositor());
  ASSERT_NO_FATAL_FAILURE(start_glance());
  set_mode("minimal", 0, 0, true);
  ASSERT_TRUE(shows({1242, 10, 28, 28, true}));
  const size_t before = calls.size();
  ASSERT_NO_FATAL_FAILURE(begin_link_drag());
  ASSERT_TRUE(drag_over(1255, 24)) << "the page saw no drag over the dot";
  // The page hears the pointer over the dot and asks for its glance, with
  // the add field under its one item.
  ASSERT_TRUE(spin_until([&] { return std::ranges::count(modes_since(before), "glance") > 0; }, kPatience))
      << nlohmann::json(modes_since(before));
  ASSERT_TRUE(shows({910, 10, 360, 104, true}));
  EXPECT_TRUE(drag_over(1060, 50)) << "the page saw no drag over the grown panel";
  rest_and_drop(1060, 50);
  picture("panel-grown-under-a-drag-after-drop", 1000, 40);
}

// A link dragged onto the panel at rest, where the hand then rests while the
// panel opens under it (the dot into the glance, the pinned glance into the
// glance with its add field) and lets go after a few moves or none: holding
// still and letting go is the natural gesture. Every cell adds the item.
enum class Rest { dot, glance };

struct RestingDrop {
  Rest rest;
  int moves;  // one-pixel moves of the hand after the panel opened, before it lets go
};

std::string name_of(const ::testing::TestParamInfo<RestingDrop>& info) {
  return std::string(info.param.rest == Rest::dot ? "OntoTheDot" : "OntoTheRestingGlance") + "After" +
         std::to_string(info.param.moves) + "Moves";
}

class DropOntoTheRestingPanel : public DropUnderOpenbox, public ::testing::WithParamInterface<RestingDrop> {
 protected:
  void drop_after_a_rest() {
    const RestingDrop cell = GetParam();
    const bool pinned = cell.rest == Rest::glance;
    hold_one_item("Water the plants", pinned);
    ASSERT_NO_FATAL_FAILURE(show_backdrop());
    ASSERT_NO_FATAL_FAILURE(start(std::nullopt, 1));
    ASSERT_NO_FATAL_FAILURE(note_drag_over());
    const Seen at_rest = pinned ? Seen{910, 10, 360, 50, true} : Seen{1242, 10, 28, 28, true};
    ASSERT_TRUE(shows(at_rest));
    ASSERT_NO_FATAL_FAILURE(begin_link_drag());
    const int x = pinned ? 1189 : 1255;
    const int y = pinned ? 33 : 24;
    ASSERT_TRUE(drag_over(x, y)) << "the page saw no drag over the resting panel";
    // The hand rests there. The pointer tick starts only now, so that the
    // panel opens under the hand after its last motion, as it does for a
    // hand that stops on arriving: the glance with its add field.
    const size_t before = calls.size();
    window::track_pointer(*app);
    ASSERT_TRUE(spin_until([&] {
      for (size_t at = before; at < calls.size(); ++at)
        if (calls[at].first == "set_mode" && calls[at].second.value("mode", "") == "glance" &&
            calls[at].second.value("compact", true) == false)
          return true;
      return false;
    }, kPatience)) << nlohmann::json(modes_since(before));
    ASSERT_TRUE(spin_until([&] {
      const Seen now = seen(panel());
      return now.x == 910 && now.width == 360 && now.height > at_rest.height;
    }, kPatience)) << seen(panel());
    ASSERT_EQ(run_script(view, "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));"
                               "return true;"),
              true);
    std::string moves = "xdotool";
    for (int move = 1; move <= cell.moves; ++move) moves += " mousemove" + at(x + move, y);
    if (cell.moves > 0) run(moves);
    let_go();
  }
};

using DropOntoTheRestingPanelWithoutACompositor = DropOntoTheRestingPanel;
using DropOntoTheRestingPanelWithACompositor = DropOntoTheRestingPanel;

TEST_P(DropOntoTheRestingPanelWithoutACompositor, AddsTheItem) { drop_after_a_rest(); }

TEST_P(DropOntoTheRestingPanelWithACompositor, AddsTheItem) {
  ASSERT_NO_FATAL_FAILURE(start_compositor());
  drop_after_a_rest();
}

const RestingDrop kRestingDrops[] = {{Rest::dot, 0},    {Rest::dot, 1},    {Rest::dot, 6},
                                     {Rest::glance, 0}, {Rest::glance, 1}, {Rest::glance, 6}};
INSTANTIATE_TEST_SUITE_P(Cells, DropOntoTheRestingPanelWithoutACompositor, ::testing::ValuesIn(kRestingDrops), name_of);
INSTANTIATE_TEST_SUITE_P(Cells, DropOntoTheRestingPanelWithACompositor, ::testing::ValuesIn(kRestingDrops), name_of);

// The wheel takes the focus when the user clicks into it; closed with
// refocus, it gives the panel the focus back. The page hears the panel's
// focus back before the wheel's closing, so that it keeps the panel open.
TEST_F(WheelUnderOpenbox, AWheelThatTookTheFocusReportsThePanelsFocusBackBeforeItsClosing) {
  const std::string item = hold_one_item("Water the plants");
  start_tracking({"panel-focus", "wheel-shown"}, 1);
  unsigned long wheel = 0;
  ASSERT_NO_FATAL_FAILURE(open_wheel_with_the_focus(item, wheel));
  ASSERT_EQ(seen_events(3), events({{"panel-focus", true}, {"wheel-shown", true}, {"panel-focus", false}}));

  EXPECT_EQ(invoke("close_wheel", {{"refocus", true}}), nullptr);
  EXPECT_TRUE(spin_until([&] { return std::stoul("0" + active_window()) == panel(); }, kPatience));
  // Any later report of the same focus comes after these.
  spin_for(std::chrono::milliseconds(500));
  EXPECT_EQ(seen_events(5), events({{"panel-focus", true}, {"wheel-shown", true}, {"panel-focus", false},
                                    {"panel-focus", true}, {"wheel-shown", false}}));
}

// --- editing in the panel under openbox ------------------------------------------

// The real page over a list of one pinned item, clicked and typed into
// through the X server as a user does, with the pointer tracked: a top ten
// with pins falls back to the glance once nothing holds it open.
class PanelEditingUnderOpenbox : public PointerUnderOpenbox {
 protected:
  // The list, with a second context named "Work" when `work` is set.
  void hold_list(bool work) {
    auto facade = memory_list_opener()(root / "app.tovlane" / "tovlane.db");
    ASSERT_TRUE(facade.ok()) << facade.error();
    auto id = facade->add("Water the plants", std::nullopt, true, std::nullopt);
    ASSERT_TRUE(id.ok());
    ASSERT_TRUE(facade->pin(*id).ok());
    item = id->to_string();
    if (work) {
      auto context = facade->create_context("Work");
      ASSERT_TRUE(context.ok());
      work_id = context->to_string();
    }
    app->state().manage(std::make_shared<Lists>(
        Lists{std::make_shared<PoisonableMutex<ListFacade>>(std::move(*facade))}));
    // A change to the list reaches the status bar's nudges, which these
    // checks do not build: the editor's saving calls are only recorded.
    for (const char* name : {"retitle_item", "describe_item", "move_item_to_context"})
      commands.add(name, Runs::main, [](App&, const Call&) -> CommandResult { return JsonText::null(); });
  }

  // The glance, then the top ten from its button and the item's editor from
  // its title, each clicked: the panel is the active window, the editor's
  // title field has the focus and the pointer is over the panel.
  void open_editor(bool work) {
    ASSERT_NO_FATAL_FAILURE(hold_list(work));
    ASSERT_NO_FATAL_FAILURE(show_backdrop());
    ASSERT_NO_FATAL_FAILURE(start(std::nullopt, 1));
    ASSERT_EQ(run_script(view, R"(
      window.__pointer = [];
      await window.__TOVLANE__.listen("pointer", (e) => window.__pointer.push(e.payload));
      return true;)"), true);
    run("xdotool mousemove 640 790");
    window::track_pointer(*app);
    run("xdotool mousemove 1100 30");
    ASSERT_TRUE(spin_until([&] { return heard_call("set_mode", {{"mode", "glance"}, {"compact", false}}); }, kPatience));
    ASSERT_NO_FATAL_FAILURE(click(R"(document.querySelector('button[aria-label="Show top 10"]'))"));
    ASSERT_TRUE(spin_until([&] { return heard_call("set_mode", {{"mode", "topTen"}}); }, kPatience));
    ASSERT_TRUE(shows({910, 10, 360, 560, true}));
    ASSERT_NO_FATAL_FAILURE(click("document.querySelector('[data-title-of=\"" + item + "\"]')"));
    ASSERT_TRUE(page_holds(R"(document.activeElement?.getAttribute("aria-label") === "Title")")) << page_text();
    ASSERT_TRUE(spin_until([&] { return panel::is_key(*app, "main"); }, kPatience));
  }

  // Clicks the element that `element` (a page expression) finds, at its
  // centre, through the X server.
  void click(const std::string& element) {
    const nlohmann::json box = run_script(view, "const e = " + element + R"(;
      if (!e) return null;
      const r = e.getBoundingClientRect();
      return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];)");
    ASSERT_TRUE(box.is_array()) << element << ": " << page_text();
    // As a hand does, once it is seen: the window's outline, read from what
    // the page drew, may not take in what the page has just laid out.
    ASSERT_TRUE(spin_until([&] {
      return testing::x_shape_of(host->window("main")).contains(box[0].get<int>(), box[1].get<int>());
    }, kPatience)) << element << " is never drawn";
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(view)), &x, &y);
    run("xdotool mousemove " + std::to_string(x + box[0].get<int>()) + " " + std::to_string(y + box[1].get<int>()) +
        " click 1");
  }

  // Waits until `condition` (a page expression) holds, then for the page to
  // draw what it caused.
  bool page_holds(const std::string& condition) {
    const bool held = spin_until([&] { return run_script(view, "return " + condition + ";") == true; }, kPatience);
    run_script(view, "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));");
    return held;
  }

  std::string page_text() { return run_script(view, "return document.body.innerText;").dump(); }

  // The pointer leaves the panel, and the page has counted its 400 ms: a
  // timer of the same length set after the page's fires after it.
  void move_pointer_away() {
    run("xdotool mousemove 640 790");
    ASSERT_TRUE(page_holds("window.__pointer.at(-1) === false"));
    ASSERT_EQ(run_script(view, "await new Promise((done) => setTimeout(done, 400)); return true;"), true);
  }

  // A title typed, the pointer away, then Tab past the add field of the next
  // actions and the notes to the context box.
  void type_then_tab_to_the_context_box() {
    run("xdotool key ctrl+a type 'Water the ferns'");
    ASSERT_TRUE(page_holds(R"(document.activeElement?.value === "Water the ferns")")) << page_text();
    ASSERT_NO_FATAL_FAILURE(move_pointer_away());
    run("xdotool key Tab Tab Tab");
    ASSERT_TRUE(page_holds(R"(document.activeElement?.getAttribute("aria-label") === "Context")")) << page_text();
  }

  std::string item;
  std::string work_id;
};

TEST_F(PanelEditingUnderOpenbox, TabFromTheTitleWithThePointerAwayKeepsTheEditorAndItsText) {
  ASSERT_NO_FATAL_FAILURE(open_editor(false));
  run("xdotool key ctrl+a type 'Water the ferns'");
  ASSERT_TRUE(page_holds(R"(document.activeElement?.value === "Water the ferns")")) << page_text();
  ASSERT_NO_FATAL_FAILURE(move_pointer_away());

  const size_t before = calls.size();
  run("xdotool key Tab");
  ASSERT_TRUE(page_holds(R"(document.activeElement?.getAttribute("aria-label") === "Add a next action")"))
      << page_text();
  EXPECT_EQ(run_script(view, R"(return document.querySelector('[aria-label="Title"]')?.value ?? null;)"),
            "Water the ferns");
  EXPECT_EQ(modes_since(before), std::vector<std::string>{});
  picture("panel-editor-after-tab", 1200, 300);

  run("xdotool key ctrl+Return");
  EXPECT_TRUE(spin_until([&] { return heard_call("retitle_item", {{"id", item}, {"title", "Water the ferns"}}); },
                         kPatience));
}

// The list of a select box: WebKitGTK pops it up as a window of our own
// process holding a tree view of the options. The root position of the
// centre of the option `label`, once the list shows.
std::optional<GdkPoint> option_on_screen(const std::string& label) {
  std::optional<GdkPoint> found;
  GList* windows = gtk_window_list_toplevels();
  for (GList* at = windows; at != nullptr && !found; at = at->next) {
    GtkWidget* window = GTK_WIDGET(at->data);
    GtkWidget* scrolled = GTK_IS_BIN(window) ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
    GtkWidget* list = scrolled != nullptr && GTK_IS_BIN(scrolled) ? gtk_bin_get_child(GTK_BIN(scrolled)) : nullptr;
    if (!gtk_widget_get_mapped(window) || list == nullptr || !GTK_IS_TREE_VIEW(list)) continue;
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(list));
    GtkTreeIter row;
    for (gboolean more = gtk_tree_model_get_iter_first(model, &row); more && !found;
         more = gtk_tree_model_iter_next(model, &row)) {
      bool named = false;
      for (int column = 0; column < gtk_tree_model_get_n_columns(model) && !named; ++column) {
        if (gtk_tree_model_get_column_type(model, column) != G_TYPE_STRING) continue;
        gchar* text = nullptr;
        gtk_tree_model_get(model, &row, column, &text, -1);
        named = text != nullptr && label == text;
        g_free(text);
      }
      if (!named) continue;
      GtkTreePath* path = gtk_tree_model_get_path(model, &row);
      GdkRectangle cell;
      gtk_tree_view_get_cell_area(GTK_TREE_VIEW(list), path, nullptr, &cell);
      gtk_tree_path_free(path);
      int x = 0;
      int y = 0;
      gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(list), cell.x + cell.width / 2,
                                                        cell.y + cell.height / 2, &x, &y);
      gtk_widget_translate_coordinates(list, window, x, y, &x, &y);
      GdkPoint origin{0, 0};
      gdk_window_get_origin(gtk_widget_get_window(window), &origin.x, &origin.y);
      found = GdkPoint{origin.x + x, origin.y + y};
    }
  }
  g_list_free(windows);
  return found;
}

// The editor's context box, whose list is a window of its own: a suite of
// its own, so that each session stays short on a loaded machine.
class ContextBoxUnderOpenbox : public PanelEditingUnderOpenbox {};

// The list pops up as a window of its own, which takes the keyboard from the
// panel while it shows: choosing in it is editing, and the panel stays open.
TEST_F(ContextBoxUnderOpenbox, AContextChosenWithTheMouseIsSavedAndThePanelStaysOpen) {
  ASSERT_NO_FATAL_FAILURE(open_editor(true));
  const size_t before = calls.size();
  ASSERT_NO_FATAL_FAILURE(click(R"(document.querySelector('select[aria-label="Context"]'))"));
  std::optional<GdkPoint> work;
  ASSERT_TRUE(spin_until([&] { return (work = option_on_screen("Work")).has_value(); }, kPatience))
      << "no list popped up: " << page_text();
  picture("panel-editor-context-list", work->x, work->y);
  // The pointer strays off the panel while the list shows: the list still
  // holds the editing.
  ASSERT_NO_FATAL_FAILURE(move_pointer_away());
  run("xdotool mousemove " + std::to_string(work->x) + " " + std::to_string(work->y) + " click 1");
  ASSERT_TRUE(page_holds("document.querySelector('select[aria-label=\"Context\"]')?.value === \"" + work_id + "\""))
      << page_text();
  ASSERT_NO_FATAL_FAILURE(click(R"([...document.querySelectorAll("button")].find((b) => b.textContent === "Save"))"));
  EXPECT_TRUE(spin_until([&] { return heard_call("move_item_to_context", {{"id", item}, {"contextId", work_id}}); },
                         kPatience));
  EXPECT_EQ(modes_since(before), std::vector<std::string>{});
}

// WebKitGTK shows the context box's list on Enter as on Space, and the list
// takes the keyboard from the panel: the editor and its typing stay.
TEST_F(ContextBoxUnderOpenbox, EnterOnTheContextBoxShowsItsListAndKeepsTheEditorAndItsText) {
  ASSERT_NO_FATAL_FAILURE(open_editor(true));
  ASSERT_NO_FATAL_FAILURE(type_then_tab_to_the_context_box());
  const size_t before = calls.size();
  run("xdotool key Return");
  std::optional<GdkPoint> work;
  ASSERT_TRUE(spin_until([&] { return (work = option_on_screen("Work")).has_value(); }, kPatience))
      << "no list popped up: " << page_text();
  picture("panel-editor-context-list-from-enter", work->x, work->y);
  run("xdotool key Escape");
  ASSERT_TRUE(page_holds(R"(document.activeElement?.getAttribute("aria-label") === "Context")")) << page_text();
  EXPECT_EQ(run_script(view, R"(return document.querySelector('[aria-label="Title"]')?.value ?? null;)"),
            "Water the ferns");
  EXPECT_EQ(modes_since(before), std::vector<std::string>{});
  picture("panel-editor-after-the-context-list", 1200, 300);
}

// F4 and Alt+Down show no list in WebKitGTK (Alt+Down picks the next
// option): the user then leaving for another application takes the top ten
// down, as any leaving does.
TEST_F(ContextBoxUnderOpenbox, KeysThatShowNoListLeaveTheLeavingToCount) {
  ASSERT_NO_FATAL_FAILURE(open_editor(true));
  ASSERT_NO_FATAL_FAILURE(type_then_tab_to_the_context_box());
  run("xdotool key F4 alt+Down");
  ASSERT_TRUE(page_holds("document.querySelector('select[aria-label=\"Context\"]')?.value === \"" + work_id + "\""))
      << page_text();
  EXPECT_FALSE(option_on_screen("Work").has_value()) << "a list showed";
  picture("panel-editor-after-f4-and-alt-down", 1200, 300);
  const size_t before = calls.size();
  show_other_window();
  EXPECT_TRUE(spin_until([&] { return std::ranges::count(modes_since(before), "glance") > 0; }, kPatience))
      << nlohmann::json(modes_since(before));
}

// Shift+Tab from the title leaves the editor for the header's button with the
// pointer away: the panel keeps the focus, so the top ten and the typing stay.
TEST_F(PanelEditingUnderOpenbox, ShiftTabFromTheTitleWithThePointerAwayKeepsTheEditorAndItsText) {
  ASSERT_NO_FATAL_FAILURE(open_editor(false));
  run("xdotool key ctrl+a type 'Water the ferns'");
  ASSERT_TRUE(page_holds(R"(document.activeElement?.value === "Water the ferns")")) << page_text();
  ASSERT_NO_FATAL_FAILURE(move_pointer_away());
  const size_t before = calls.size();
  run("xdotool key shift+Tab");
  ASSERT_TRUE(page_holds(R"(document.activeElement?.getAttribute("aria-label") === "Show only the top item")"))
      << page_text();
  ASSERT_EQ(run_script(view, "await new Promise((done) => setTimeout(done, 400)); return true;"), true);
  // The add field hides with the focus out of the fields; the mode stays.
  const std::vector<std::string> modes = modes_since(before);
  EXPECT_EQ(std::ranges::count(modes, "topTen"), static_cast<long>(modes.size())) << nlohmann::json(modes);
  EXPECT_EQ(run_script(view, R"(return document.querySelector('[aria-label="Title"]')?.value ?? null;)"),
            "Water the ferns");
  picture("panel-editor-after-shift-tab", 1200, 300);

  run("xdotool key Tab ctrl+Return");
  EXPECT_TRUE(spin_until([&] { return heard_call("retitle_item", {{"id", item}, {"title", "Water the ferns"}}); },
                         kPatience));
}

// Whether GTK shows a tooltip for one of our windows.
bool a_tooltip_shows() {
  bool shows = false;
  GList* windows = gtk_window_list_toplevels();
  for (GList* at = windows; at != nullptr; at = at->next)
    shows = shows || (std::string_view(G_OBJECT_TYPE_NAME(at->data)) == "GtkTooltipWindow" &&
                      gtk_widget_get_mapped(GTK_WIDGET(at->data)));
  g_list_free(windows);
  return shows;
}

// The pointer comes along an item's row onto its wheel spot and rests: the
// wheel opens around it, drawn as a ring whose middle lets the pointer stay
// over the spot. The spot's tooltip ("Actions") must not show over the wheel
// it opened.
TEST_F(PanelEditingUnderOpenbox, TheWheelSpotsTooltipDoesNotShowOverTheWheelItOpened) {
  ASSERT_NO_FATAL_FAILURE(open_editor(false));
  run("xdotool key Escape");
  ASSERT_TRUE(page_holds("document.querySelector('[data-wheel-spot]') !== null")) << page_text();
  ASSERT_TRUE(services.create_wheel(*app).ok());
  gint x = 0;
  gint y = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(view)), &x, &y);
  const nlohmann::json spot = run_script(view, R"(const r = document.querySelector('[data-wheel-spot] button')
                                                    .getBoundingClientRect();
                                                  return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];)");
  const int spot_x = x + spot[0].get<int>();
  const int spot_y = y + spot[1].get<int>();
  run("xdotool mousemove " + std::to_string(spot_x - 30) + " " + std::to_string(spot_y));
  spin_for(200ms);
  run("xdotool mousemove " + std::to_string(spot_x) + " " + std::to_string(spot_y));
  ASSERT_TRUE(spin_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(host->window("wheel"))); }, kPatience))
      << "the hover opened no wheel";
  // GTK shows a tooltip half a second after the pointer rests.
  const bool shown = spin_until([] { return a_tooltip_shows(); }, 2s);
  picture("wheel-opened-from-its-spot", spot_x, spot_y + 40);
  EXPECT_FALSE(shown) << "a tooltip shows over the wheel";
}

// The tick runs 25 times a second for the life of the app: at rest it asks
// the X server for the pointer alone (the frame comes from configure
// events), and with the panel hidden for nothing at all.
TEST_F(PointerUnderOpenbox, ATickAtRestAsksTheXServerForThePointerAlone) {
  start_tracking({});
  Display* x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  window::PointerTick tick(*app);
  auto requests_in_ten_ticks = [&] {
    tick.tick();  // reads what the last events left unknown
    const unsigned long before = XNextRequest(x);
    for (int i = 0; i < 10; ++i) tick.tick();
    return XNextRequest(x) - before;
  };
  EXPECT_LE(requests_in_ten_ticks(), 10u);
  set_mode("hidden");
  ASSERT_TRUE(shows({910, 10, 360, 202, false}));
  EXPECT_EQ(requests_in_ten_ticks(), 0u);
}

// A wheel whose page loads anew (WebKit bringing back a page whose process
// ended) has forgotten its opening and closes, rather than stay mapped over
// the panel with nothing drawn.
TEST_F(WheelUnderOpenbox, AWheelWhosePageLoadsAnewCloses) {
  const std::string item = hold_one_item("Water the plants");
  start_tracking({}, 1);
  ASSERT_TRUE(services.create_wheel(*app).ok());
  WebKitWebView* page = host->view("wheel");
  ASSERT_TRUE(spin_until([&] { return webkit_web_view_get_uri(page) != nullptr && !webkit_web_view_is_loading(page); },
                         kPatience)) << "the wheel's page never loaded";
  EXPECT_EQ(invoke("open_wheel", {{"id", item}, {"x", 100}, {"y", 60}}), nullptr);
  const unsigned long wheel = xid_of(host->window("wheel"));
  ASSERT_TRUE(spin_until([&] { return seen(wheel).viewable; }, kPatience));
  webkit_web_view_reload(page);
  EXPECT_TRUE(spin_until([&] { return !seen(wheel).viewable; }, kPatience));
}

// The page's own mode change (the pointer leaving the panel for the wheel)
// leaves the wheel above the panel; the wheel stays a panel at every opening.
TEST_F(WheelUnderOpenbox, TheWheelStaysAboveThePanelAndAPanelAtEveryOpening) {
  const std::string item = hold_one_item("Water the plants");
  start_tracking({}, 1);
  ASSERT_TRUE(services.create_wheel(*app).ok());
  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE("opening " + std::to_string(opening));
    EXPECT_EQ(invoke("open_wheel", {{"id", item}, {"x", 100}, {"y", 60}}), nullptr);
    const unsigned long wheel = xid_of(host->window("wheel"));
    Seen last;
    ASSERT_TRUE(spin_until([&] { return (last = seen(wheel)).viewable && stacked_above(wheel, panel()); }, kPatience))
        << last << "; the wheel " << wheel << ", the panel " << panel() << "; "
        << run("xprop -root _NET_CLIENT_LIST_STACKING _NET_ACTIVE_WINDOW");
    EXPECT_TRUE(held_as_panel(wheel, kPatience));
    set_mode("glance", 2, 0, false);
    ASSERT_TRUE(shows({910, 10, 360, 145, true}));
    // Nothing is expected to change: any restacking would show within this while.
    EXPECT_FALSE(spin_until([&] { return stacked_above(panel(), wheel); }, 2s))
        << run("xprop -root _NET_CLIENT_LIST_STACKING");
    EXPECT_EQ(invoke("close_wheel", {{"refocus", false}}), nullptr);
    ASSERT_TRUE(spin_until([&] { return !seen(wheel).viewable; }, kPatience));
  }
}

// The shortcut hides the panel while the wheel is open over it; the wheel
// closing hands the focus back to a panel that is no longer shown.
TEST_F(WheelUnderOpenbox, AHiddenPanelStaysHiddenWhenTheWheelHandsTheFocusBack) {
  const std::string item = hold_one_item("Water the plants");
  show_backdrop();
  start_tracking({}, 1);
  ASSERT_TRUE(services.create_wheel(*app).ok());
  activate(panel());
  EXPECT_EQ(invoke("open_wheel", {{"id", item}, {"x", 100}, {"y", 60}}), nullptr);
  const unsigned long wheel = xid_of(host->window("wheel"));
  ASSERT_TRUE(spin_until([&] { return seen(wheel).viewable; }, kPatience));
  app->events().emit("toggle-hidden", nullptr);
  ASSERT_TRUE(spin_until([&] { return heard_call("set_mode", {{"mode", "hidden"}}); }, kPatience));
  ASSERT_TRUE(spin_until([&] { return !seen(panel()).viewable; }, kPatience));

  EXPECT_EQ(invoke("close_wheel", {{"refocus", true}}), nullptr);
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(host->window("main"))));
  ASSERT_TRUE(spin_until([&] { return !seen(wheel).viewable; }, kPatience));
  EXPECT_FALSE(spin_until([&] { return seen(panel()).viewable; }, 2s)) << "the panel came back";
  EXPECT_FALSE(panel::is_key(*app, "main"));
  fs::create_directories(TOVLANE_ARTEFACTS_DIR);
  run("import -window root " + std::string(TOVLANE_ARTEFACTS_DIR) + "/panel-hidden-after-wheel.png");

  // The next press shows it again, where it was.
  app->events().emit("toggle-hidden", nullptr);
  EXPECT_TRUE(spin_until([&] { return seen(panel()).viewable; }, kPatience));
}

// --- the show-or-hide shortcut, whoever has the keyboard focus -------------------

class ShortcutUnderOpenbox : public PointerUnderOpenbox {
 protected:
  void TearDown() override {
    if (other_client != nullptr) XCloseDisplay(other_client);
    PointerUnderOpenbox::TearDown();
  }

  // The app as start-up makes it: the panel with a list of one item, the
  // wheel, and the shortcut registered with the X server.
  void start_with_shortcut() {
    item = hold_one_item("Water the plants");
    ASSERT_NO_FATAL_FAILURE(start_tracking({}, 1));
    ASSERT_TRUE(services.create_wheel(*app).ok());
    ASSERT_TRUE(services.load_toggle_shortcut(*app).ok());
    services.start_shortcut(*app);
  }

  // A window of another X client, which openbox manages and focuses.
  unsigned long other_client_window() {
    if (other_client == nullptr) {
      other_client = XOpenDisplay(nullptr);
      other_window = XCreateSimpleWindow(other_client, DefaultRootWindow(other_client), 100, 300, 300, 200, 0, 0,
                                         0xFFFFFF);
      XStoreName(other_client, other_window, "Another app");
      XMapWindow(other_client, other_window);
      XSync(other_client, False);
    }
    return other_window;
  }

  unsigned long settings_window() {
    if (!windows->has_window("settings")) {
      EXPECT_TRUE(show_settings(*app).ok());
      EXPECT_TRUE(wait_for_bridge(host->view("settings")));
    }
    return xid_of(host->window("settings"));
  }

  unsigned long open_wheel() {
    EXPECT_EQ(invoke("open_wheel", {{"id", item}, {"x", 100}, {"y", 60}}), nullptr);
    const unsigned long wheel = xid_of(host->window("wheel"));
    EXPECT_TRUE(spin_until([&] { return seen(wheel).viewable; }, kPatience));
    return wheel;
  }

  bool panel_shown() { return seen(panel()).viewable; }

  std::string item;
  Display* other_client = nullptr;
  unsigned long other_window = 0;
};

enum class Holder { nobody, other_client, panel, settings, wheel };

// Each press shows or hides the panel, whichever window has the focus: X
// hands the keys of our own focused window to that window rather than to
// the grab on the root window.
TEST_F(ShortcutUnderOpenbox, EachPressShowsOrHidesThePanelWhoeverHasTheFocus) {
  ASSERT_NO_FATAL_FAILURE(start_with_shortcut());
  const std::pair<Holder, const char*> holders[] = {{Holder::nobody, "nobody"},
                                                    {Holder::other_client, "another client"},
                                                    {Holder::panel, "the panel"},
                                                    {Holder::settings, "the settings window"},
                                                    {Holder::wheel, "the wheel"},
                                                    {Holder::nobody, "nobody, after the others"}};
  for (const auto& [holder, name] : holders) {
    for (int press = 1; press <= 4; ++press) {
      SCOPED_TRACE(std::string(name) + ", press " + std::to_string(press));
      const bool was_shown = panel_shown();
      switch (holder) {
        case Holder::nobody:
          XSetInputFocus(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), PointerRoot, RevertToPointerRoot,
                         CurrentTime);
          break;
        case Holder::other_client: activate(other_client_window()); break;
        case Holder::panel:
          if (was_shown) activate(panel());  // a hidden panel cannot have it
          break;
        case Holder::settings: {
          const unsigned long settings = settings_window();
          activate(settings);
          gtk_widget_grab_focus(GTK_WIDGET(host->view("settings")));
          break;
        }
        case Holder::wheel:
          if (was_shown) activate(open_wheel());
          break;
      }
      run("xdotool key shift+super+space");
      EXPECT_TRUE(spin_until([&] { return panel_shown() != was_shown; }, kPatience))
          << "the panel stayed " << (was_shown ? "shown" : "hidden");
    }
    if (holder == Holder::settings) {
      ASSERT_TRUE(windows->close("settings").ok());
    }
    if (holder == Holder::wheel) {
      EXPECT_EQ(invoke("close_wheel", {{"refocus", false}}), nullptr);
    }
  }
}

// While the settings page records a new shortcut the present one is paused:
// its keys reach the recorder, and the panel stays as it was.
TEST_F(ShortcutUnderOpenbox, TheRecorderTakesThePresentShortcutsKeys) {
  ASSERT_NO_FATAL_FAILURE(start_with_shortcut());
  activate(settings_window());
  WebKitWebView* settings = host->view("settings");
  gtk_widget_grab_focus(GTK_WIDGET(settings));
  const std::string button = R"(document.querySelector('button[aria-label="Change the show or hide shortcut"]'))";
  // The button takes clicks once the page knows the present shortcut.
  ASSERT_TRUE(spin_until([&] { return run_script(settings, "return " + button + "?.disabled === false;") == true; },
                         kPatience));
  run_script(settings, button + ".click(); return true;");
  ASSERT_TRUE(spin_until([&] { return heard_call("pause_toggle_shortcut", {{"paused", true}}); }, kPatience));

  run("xdotool key shift+super+space");
  EXPECT_TRUE(spin_until([&] { return heard_call("set_toggle_shortcut", {{"accelerator", "shift+super+Space"}}); },
                         kPatience));
  EXPECT_TRUE(panel_shown());
  ASSERT_TRUE(spin_until([&] { return heard_call("pause_toggle_shortcut", {{"paused", false}}); }, kPatience));
  // Recording over: the shortcut works again, in the same window.
  for (bool shown : {false, true}) {
    run("xdotool key shift+super+space");
    EXPECT_TRUE(spin_until([&] { return panel_shown() == shown; }, kPatience)) << shown;
  }
}

}  // namespace
}  // namespace tovlane::desktop
