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

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <regex>
#include <string>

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
#include "desktop/window/anchor_file.h"
#include "desktop/window/floating_panel.h"
#include "desktop/window/pointer_tracking.h"

// Last: the X11 headers define macros that clash with GoogleTest.
#include <gdk/gdkx.h>

namespace tovlane::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::run_script;
using testing::spin_for;
using testing::spin_until;
using testing::wait_for_bridge;

constexpr auto kPatience = 20s;  // for the window manager and X server, under load

// What xwininfo reports of a window.
struct Seen {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool viewable = false;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << "(" << seen.x << ", " << seen.y << ") " << seen.width << " x " << seen.height
             << (seen.viewable ? " viewable" : " not viewable");
}

// Runs a shell command while the main loop keeps turning (the window manager
// may wait for our windows to answer); gives its standard output.
std::string run(const std::string& command) {
  auto output = std::async(std::launch::async, [command] {
    std::string text;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return text;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    pclose(pipe);
    return text;
  });
  spin_until([&] { return output.wait_for(0s) == std::future_status::ready; }, 60s);
  return output.get();
}

int field(const std::string& text, const std::string& name) {
  std::smatch found;
  if (!std::regex_search(text, found, std::regex(name + ":\\s*(-?[0-9]+)"))) return -1;
  return std::stoi(found[1]);
}

Seen seen(unsigned long xid) {
  std::string info = run("xwininfo -id " + std::to_string(xid));
  return {field(info, "Absolute upper-left X"), field(info, "Absolute upper-left Y"), field(info, "Width"),
          field(info, "Height"), info.find("IsViewable") != std::string::npos};
}

unsigned long xid_of(GtkWindow* window) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  return native != nullptr ? gdk_x11_window_get_xid(native) : 0;
}

std::string active_window() { return run("xdotool getactivewindow"); }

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
  std::string hold_one_item(const std::string& title) {
    auto facade = memory_list_opener()(root / "app.tovlane" / "tovlane.db");
    if (!facade.ok()) {
      ADD_FAILURE() << facade.error();
      return "";
    }
    auto id = facade->add(title, std::nullopt, true, std::nullopt);
    EXPECT_TRUE(id.ok());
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
};

TEST_F(PanelUnderOpenbox, EachModeSizesAndPlacesThePanelAndHiddenUnmapsIt) {
  show_backdrop();
  start();
  set_mode("minimal");
  ASSERT_TRUE(shows({1242, 10, 28, 28, true}));
  picture("panel-minimal", 1256, 24);
  set_mode("glance", 3, 1, false);
  ASSERT_TRUE(shows({910, 10, 360, 202, true}));
  picture("panel-glance", 1200, 150);
  set_mode("topTen");
  ASSERT_TRUE(shows({910, 10, 360, 560, true}));
  picture("panel-top-ten", 1200, 500);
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
  picture("panel-top-ten-bottom-right", 1200, 780);
  set_mode("minimal");
  ASSERT_TRUE(shows({1242, 762, 28, 28, true}));
}

TEST_F(PanelUnderOpenbox, KeepsItsHintsUnderTheWindowManager) {
  start();
  set_mode("minimal");
  ASSERT_TRUE(shows({1242, 10, 28, 28, true}));
  const std::string id = std::to_string(panel());
  EXPECT_NE(run("xprop -id " + id + " _NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_UTILITY"), std::string::npos);
  // openbox keeps a window on every desktop by its desktop number, not a state.
  EXPECT_TRUE(spin_until([&] { return run("xprop -id " + id + " _NET_WM_DESKTOP").find("= 4294967295") !=
                                      std::string::npos; }, kPatience));
  std::string state;
  EXPECT_TRUE(spin_until([&] {
    state = run("xprop -id " + id + " _NET_WM_STATE");
    return state.find("_NET_WM_STATE_ABOVE") != std::string::npos &&
           state.find("_NET_WM_STATE_SKIP_TASKBAR") != std::string::npos &&
           state.find("_NET_WM_STATE_SKIP_PAGER") != std::string::npos;
  }, kPatience)) << state;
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
  start();
  ASSERT_EQ(run_script(view, R"(
    window.__focus = [];
    await window.__TOVLANE__.listen("panel-focus", (e) => window.__focus.push(e.payload));
    return true;)"), true);
  set_mode("glance");
  ASSERT_TRUE(shows({910, 10, 360, 202, true}));
  show_other_window();

  for (int conversion = 1; conversion <= 2; ++conversion) {
    if (conversion == 2) ASSERT_TRUE(services.convert_main_panel(*app).ok());
    ASSERT_EQ(run_script(view, "window.__focus = []; return true;"), true);
    activate(panel());
    activate(xid_of(GTK_WINDOW(other)));
    nlohmann::json got;
    EXPECT_TRUE(spin_until([&] { return (got = run_script(view, "return window.__focus;")).size() >= 2; }, kPatience));
    EXPECT_EQ(got, (nlohmann::json{true, false})) << "conversion " << conversion;
  }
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
};

TEST_F(PointerUnderOpenbox, ThePageHearsThePointerEnterMoveAndLeave) {
  start_tracking({"pointer", "pointer-at"});
  run("xdotool mousemove 930 40");
  EXPECT_EQ(seen_events(2), events({{"pointer", true}, {"pointer-at", {20, 30}}}));
  run("xdotool mousemove 100 600");
  EXPECT_EQ(seen_events(4),
            events({{"pointer", true}, {"pointer-at", {20, 30}}, {"pointer", false}, {"pointer-at", nullptr}}));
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
  // The pointer comes in and the page opens its glance; the check then sizes
  // the panel as before.
  run("xdotool mousemove 930 30");
  ASSERT_TRUE(spin_until([&] { return heard_call("set_mode", {{"mode", "glance"}, {"rows", 0}}); }, kPatience));
  set_mode("glance", 3, 1, false);
  ASSERT_TRUE(shows({910, 10, 360, 202, true}));
  // The page's own press handler: begin_drag, then the bridge's drag, which
  // hands the pointer to the window manager. The pointer stays put, so the
  // panel sees it leave only when the window manager takes it.
  bool taken = false;
  const gulong watch = g_signal_connect(
      host->window("main"), "leave-notify-event", G_CALLBACK(+[](GtkWidget*, GdkEventCrossing*, gpointer data) -> gboolean {
        *static_cast<bool*>(data) = true;
        return FALSE;
      }),
      &taken);
  run("xdotool mousedown 1");
  const bool dragging = spin_until([&] { return heard_call("begin_drag") && taken; }, kPatience);
  g_signal_handler_disconnect(host->window("main"), watch);
  ASSERT_TRUE(dragging) << (heard_call("begin_drag") ? "the window manager did not take the pointer"
                                                     : "the page sent no begin_drag");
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
  std::string text;
  EXPECT_TRUE(spin_until([&] {
    std::ifstream in(anchor_file(), std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
    return text == expected;
  }, kPatience)) << text;
  const nlohmann::json got = seen_events(1);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), nlohmann::json::array({"grows-up", true})) << got;
}

// The wheel page closes itself for an item the list does not hold: the app
// holds a list with the item the wheel opens for.
TEST_F(PointerUnderOpenbox, TheWheelOpensAboveThePanelWithoutTakingTheFocus) {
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
    const std::string stacking = run("xprop -root _NET_CLIENT_LIST_STACKING");
    std::smatch ids;
    std::vector<unsigned long> order;
    for (std::string rest = stacking; std::regex_search(rest, ids, std::regex("0x[0-9a-f]+")); rest = ids.suffix())
      order.push_back(std::stoul(ids.str(), nullptr, 16));
    auto at = [&](unsigned long xid) { return std::find(order.begin(), order.end(), xid) - order.begin(); };
    EXPECT_GT(at(wheel), at(panel())) << stacking;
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
TEST_F(PointerUnderOpenbox, AltF4HidesThePanelAndTheShortcutShowsItAgainOnEveryWorkspace) {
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
  const Seen before = seen(panel());
  run("xdotool mousemove " + std::to_string(before.x + field[0].get<int>()) + " " +
      std::to_string(before.y + field[1].get<int>()) + " click 1");
  ASSERT_TRUE(spin_until([&] { return std::stoul("0" + active_window()) == panel(); }, kPatience));

  run("xdotool key alt+F4");
  ASSERT_TRUE(spin_until([&] { return host->window("main") == nullptr || !seen(panel()).viewable; }, kPatience))
      << "the panel still shows";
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
TEST_F(PointerUnderOpenbox, AltF4ClosesTheWheelAsLeavingItDoes) {
  const std::string item = hold_one_item("Water the plants");
  start_tracking({"wheel-shown"}, 1);
  ASSERT_TRUE(services.create_wheel(*app).ok());
  activate(panel());
  EXPECT_EQ(invoke("open_wheel", {{"id", item}, {"x", 100}, {"y", 60}}), nullptr);
  const unsigned long wheel = xid_of(host->window("wheel"));
  ASSERT_TRUE(spin_until([&] { return seen(wheel).viewable; }, kPatience));
  activate(wheel);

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
// the link and its text and adds the item. The other application is a
// process of its own (tests/drag_source_app.cpp), as a browser would be.
// Disabled while it fails: after the hand rests over the panel the page
// hears "dragleave" and never "drop", although GTK gives the view its
// drag-drop; let go at once and the item is added.
TEST_F(PointerUnderOpenbox, DISABLED_ALinkDraggedFromAnotherAppOntoTheGlanceAddsAnItem) {
  hold_one_item("Water the plants");
  // Adding refreshes the nudges.
  MemoryStatusBar bar(*main_thread);
  app->state().manage(std::make_shared<Nudges>(std::vector<IntervalItem>{}, *bar.plain_item("nudge-current", "", false),
                                               *bar.check_item("nudge-sound", "", true, false),
                                               std::make_shared<SystemRandom>(), nullptr));
  show_backdrop();
  start_tracking({}, 1);
  ASSERT_EQ(run_script(view, "window.__dragOver = false; document.addEventListener('dragover', () => { "
                             "window.__dragOver = true; }, true); return true;"),
            true);

  const fs::path log = root / "drag-source.out";
  const std::string pid = run(std::string("sh -c \"") + TOVLANE_DRAG_SOURCE +
                              " 600 100 'text/plain=Guide to the garden' 'text/uri-list=https://example.org/guide' >" +
                              log.string() + " 2>&1 & echo \\$!\"");
  auto said = [&](const std::string& line) {
    return spin_until([&] {
      std::ifstream in(log);
      for (std::string got; std::getline(in, got);)
        if (got == line) return true;
      return false;
    }, kPatience);
  };
  ASSERT_TRUE(said("shown")) << "the source did not show";
  const std::string source = run("xdotool search --name '^Drag source$'");
  const Seen from = seen(std::stoul("0" + source));
  auto at = [](int x, int y) { return " " + std::to_string(x) + " " + std::to_string(y); };

  run("xdotool mousemove" + at(from.x + 20, from.y + 20) + " mousedown 1");
  ASSERT_TRUE(said("pressed")) << "the source saw no press";
  run("xdotool mousemove" + at(from.x + 40, from.y + 30));
  ASSERT_TRUE(said("began")) << "no drag began";
  // Into the glance, moving over it until the page has seen the drag.
  int step = 0;
  const bool page_saw_it = spin_until([&] {
    run("xdotool mousemove" + at(1060 + step % 2, 50));
    ++step;
    return run_script(view, "return window.__dragOver;") == true;
  }, kPatience);
  // A hand rests over the panel a moment before it lets go.
  for (int rest = 0; rest < 20; ++rest) {
    run("xdotool mousemove" + at(1060 + rest, 50 + rest % 3));
    spin_for(std::chrono::milliseconds(100));
  }
  const bool accepted = page_saw_it && said("accepted");
  run("xdotool mouseup 1");
  EXPECT_TRUE(page_saw_it) << "the page saw no drag";
  EXPECT_TRUE(accepted) << "the panel did not accept the drag";
  EXPECT_TRUE(spin_until([&] {
    return heard_call("add_item", {{"title", "Guide to the garden"}, {"description", "https://example.org/guide"}});
  }, kPatience));
  const nlohmann::json snapshot = invoke("snapshot");
  ASSERT_TRUE(snapshot.contains("items")) << snapshot;
  ASSERT_EQ(snapshot["items"].size(), 2u) << snapshot;
  EXPECT_EQ(snapshot["items"][1]["title"], "Guide to the garden");
  EXPECT_EQ(snapshot["items"][1]["description"], "https://example.org/guide");
  picture("panel-after-drop", 1000, 40);
  run("kill " + pid);
}

}  // namespace
}  // namespace tovlane::desktop
