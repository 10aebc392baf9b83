// Tovlane as a user meets it, claim by claim as the README's "Using Tovlane"
// tells them: the real executable in a private desktop session under
// openbox, without and with a compositing manager, driven through the X
// server with xdotool as a hand would. One start of the app serves a whole
// suite (the checks run in order, each leaving the panel at rest); every
// step waits for what the screen shows (xwininfo, xdotool) or what the list
// holds (a copy of the app's database, read as the app reads it).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/list/local_zone.h"
#include "desktop/state/open_list.h"
#include "desktop/tests/child_process.h"
#include "desktop/tests/gtk_test_support.h"
#include "desktop/tests/window_info.h"

extern char** environ;

namespace tovlane::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Child;
using testing::read_text;
using testing::run;
using testing::spin_for;
using testing::spin_until;

constexpr auto kPatience = 20s;  // for the app, the window manager and the X server, under load

using testing::field;
using testing::Seen;
using testing::seen;

// The colours of a column of pixels of the screen, as "#RRGGBB", from (x, y) down.
std::vector<std::string> column(int x, int y, int height) {
  const std::string text = run("import -window root -crop 1x" + std::to_string(height) + "+" + std::to_string(x) +
                               "+" + std::to_string(y) + " txt:-");
  std::vector<std::string> colours;
  const std::regex colour("#[0-9A-Fa-f]{6}");
  for (auto found = std::sregex_iterator(text.begin(), text.end(), colour); found != std::sregex_iterator(); ++found)
    colours.push_back(found->str());
  return colours;
}

// Whether a "#RRGGBB" colour is the warm one of a focus ring, not the grey
// of the field's border (blended with what lies under a translucent panel).
bool is_orange(const std::string& colour) {
  if (colour.size() != 7) return false;
  const int red = std::stoi(colour.substr(1, 2), nullptr, 16);
  const int blue = std::stoi(colour.substr(5, 2), nullptr, 16);
  return red > blue + 40;
}

std::string at(int x, int y) { return " " + std::to_string(x) + " " + std::to_string(y); }

// The hand: xdotool's pointer and keys.
void hand(const std::string& actions) { run("xdotool " + actions); }

// The panel's forms on the session's 1280 x 800 screen, anchored at the top
// right corner as at the first start.
const Seen kDot{1242, 10, 28, 28, true};
const Seen kPinnedGlance{910, 10, 360, 50, true};  // one pinned item, no add field
constexpr int kGlanceX = 910;
constexpr int kGlanceWidth = 360;
constexpr int kTopTenHeight = 560;

bool is_glance(const Seen& form) { return form.viewable && form.width == kGlanceWidth && form.height < kTopTenHeight; }

// The list as the app keeps it: a copy of its database taken through SQLite's
// backup (a consistent moment of a database in use), read by the app's own
// list code.
std::optional<model::Snapshot> list_in(const fs::path& database, const fs::path& scratch) {
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  const fs::path copy = scratch / "tovlane.db";
  run("sqlite3 '" + database.string() + "' \".backup '" + copy.string() + "'\"");
  if (!fs::exists(copy)) return std::nullopt;
  auto list = memory_list_opener()(copy);
  if (!list.ok()) return std::nullopt;
  auto snapshot = list->snapshot(SystemClock().now(), SystemLocalZone());
  if (!snapshot.ok()) return std::nullopt;
  return *snapshot;
}

std::vector<std::string> titles(const model::Snapshot& list) {
  std::vector<std::string> titles;
  for (const model::ShownItem& shown : list.items) titles.push_back(shown.item.title);
  return titles;
}

std::vector<std::string> pinned_titles(const model::Snapshot& list) {
  std::vector<std::string> titles;
  for (const model::ShownItem& shown : list.items)
    if (shown.pinned) titles.push_back(shown.item.title);
  return titles;
}

// Without and with a compositing manager (xcompmgr), each in a desktop
// session of its own (desktop/CMakeLists.txt).
struct WithoutACompositor {
  static constexpr bool kCompositor = false;
};
struct WithACompositor {
  static constexpr bool kCompositor = true;
};

// The app and its session, shared by the checks of one suite.
struct Session {
  fs::path root;
  std::unique_ptr<Child> compositor;
  std::unique_ptr<Child> app;
  unsigned long panel = 0;
  fs::path data() const { return root / "data" / "app.tovlane"; }
  fs::path database() const { return data() / "tovlane.db"; }
};

std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!std::string_view(*entry).starts_with("XDG_DATA_HOME=")) env.emplace_back(*entry);
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

template <class Mode>
class WalkThrough : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    session = new Session();
    session->root = fs::temp_directory_path() / ("tovlane-walkthrough-" + std::to_string(::getpid()));
    fs::remove_all(session->root);
    fs::create_directories(session->root / "data");
  }

  static void TearDownTestSuite() {
    session->app.reset();
    session->compositor.reset();
    fs::remove_all(session->root);
    delete session;
    session = nullptr;
  }

  // Each check starts with the app running, the panel at rest and the
  // pointer away from it.
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run inside scripts/desktop-session --wm";
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    if (session->app == nullptr) {
      ASSERT_NO_FATAL_FAILURE(start_app());
    }
    // A start that failed fails every check at once.
    ASSERT_NE(session->panel, 0u) << "the app did not start: " << errors();
    ASSERT_TRUE(session->app->running()) << errors();
  }

  // A check that failed half-way may leave a field or the top ten open: the
  // next one starts from rest all the same.
  void TearDown() override {
    if (!HasFailure()) return;
    picture(std::string("walkthrough-failed-") + test_name());
    hand("mouseup 1 key Escape key Escape mousemove 640 790");
  }

  static void start_app() {
    ASSERT_TRUE(spin_until([] { return run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
                                       std::string::npos; }, kPatience))
        << "no window manager: run inside scripts/desktop-session --wm";
    ASSERT_TRUE(spin_until([] { return gdk_screen_is_composited(gdk_screen_get_default()) == FALSE; }, kPatience))
        << "a compositing manager runs already";
    if (Mode::kCompositor) {
      session->compositor = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/xcompmgr"},
                                                    environment_with({}), session->root / "xcompmgr");
      ASSERT_TRUE(spin_until([] { return gdk_screen_is_composited(gdk_screen_get_default()) == TRUE; }, kPatience))
          << "the screen did not become composited: run scripts/setup";
    }
    ASSERT_NO_FATAL_FAILURE(show_backdrop());
    session->app = std::make_unique<Child>(std::vector<std::string>{TOVLANE_EXECUTABLE},
                                           environment_with({"XDG_DATA_HOME=" + (session->root / "data").string()}),
                                           session->root / "app");
    ASSERT_TRUE(spin_until([&] { return (session->panel = panel_of(session->app->pid())) != 0; }, kPatience))
        << "the panel never showed: " << errors() << "\nthe app's windows:" << windows_of(session->app->pid());
  }

  // Each window of the process: its name, type, map state and geometry.
  static std::string windows_of(pid_t pid) {
    std::istringstream found(run("xdotool search --all --pid " + std::to_string(pid) + " ''"));
    std::string all;
    for (std::string id; std::getline(found, id);)
      if (!id.empty())
        all += "\n  " + id + ": " +
               run("xwininfo -id " + id + " | grep -E 'xwininfo|Absolute|Width|Height|Map State' | tr -s ' \n' ' '") +
               run("xprop -id " + id + " _NET_WM_WINDOW_TYPE | tr -d '\n'");
    return all;
  }

  // The app's panel: its shown utility window named "Tovlane" (its tooltips
  // carry the name too).
  static unsigned long panel_of(pid_t pid) {
    std::istringstream found(run("xdotool search --all --onlyvisible --pid " + std::to_string(pid) +
                                 " --name '^Tovlane$'"));
    for (std::string id; std::getline(found, id);)
      if (!id.empty() && run("xprop -id " + id + " _NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_UTILITY") !=
                             std::string::npos)
        return std::stoul(id);
    return 0;
  }

  // The app's shown window titled `title`, or 0.
  static unsigned long window_titled(const std::string& title) {
    const std::string found = run("xdotool search --all --onlyvisible --pid " +
                                  std::to_string(session->app->pid()) + " --name '^" + title + "$'");
    return found.empty() ? 0 : std::stoul(found);
  }

  // A light desktop behind the panel, so that pictures show where the panel
  // is and what it draws.
  static void show_backdrop() {
    GtkWidget* backdrop = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(backdrop), "Desktop");
    gtk_window_set_type_hint(GTK_WINDOW(backdrop), GDK_WINDOW_TYPE_HINT_DESKTOP);
    gtk_window_set_default_size(GTK_WINDOW(backdrop), 1280, 800);
    gtk_window_move(GTK_WINDOW(backdrop), 0, 0);
    gtk_window_set_accept_focus(GTK_WINDOW(backdrop), FALSE);
    gtk_widget_show(backdrop);
    ASSERT_TRUE(spin_until([&] { return gtk_widget_get_mapped(backdrop); }, kPatience));
  }

  static std::string errors() { return read_text(session->root / "app.err"); }

  static std::string test_name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

  static void picture(const std::string& name) {
    fs::create_directories(TOVLANE_ARTEFACTS_DIR);
    run(std::string("import -window root ") + TOVLANE_ARTEFACTS_DIR + "/" + name +
        (Mode::kCompositor ? "-composited" : "") + ".png");
  }

  static Seen panel() { return seen(session->panel); }

  // Waits until the panel shows as `expected` wants.
  template <class Expected>
  static ::testing::AssertionResult panel_shows(Expected expected, const std::string& what) {
    Seen last;
    if (spin_until([&] { return expected(last = panel()); }, kPatience)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the panel shows " << last << ", not " << what;
  }
  static ::testing::AssertionResult panel_shows(const Seen& form) {
    std::ostringstream what;
    what << form;
    return panel_shows([&](const Seen& now) { return now == form; }, what.str());
  }

  // Waits until the list the app keeps satisfies `holds`.
  template <class Holds>
  static ::testing::AssertionResult list_holds(Holds holds, const std::string& what) {
    std::optional<model::Snapshot> list;
    if (spin_until([&] { return (list = list_in(session->database(), session->root / "copy")) && holds(*list); },
                   kPatience))
      return ::testing::AssertionSuccess();
    if (!list) return ::testing::AssertionFailure() << "the list could not be read";
    return ::testing::AssertionFailure() << "the list holds " << ::testing::PrintToString(titles(*list))
                                         << " pinned " << ::testing::PrintToString(pinned_titles(*list)) << ", not "
                                         << what;
  }

  // The pointer leaves the panel for an empty part of the desktop; the panel
  // goes back to its resting form.
  static ::testing::AssertionResult rests_as(const Seen& form) {
    hand("mousemove 640 790");
    return panel_shows(form);
  }

  // The pointer comes onto the panel at rest (at its middle) and the panel
  // opens into the glance with its add field.
  // The glance opened and drawn: its outline (the window's shape, which
  // follows what the page draws) covers it, so a press anywhere on it lands
  // on it rather than on what lay under the smaller panel before.
  static ::testing::AssertionResult opens_under_the_pointer() {
    const Seen rest = panel();
    hand("mousemove" + at(rest.x + rest.width / 2, rest.y + std::min(rest.height / 2, 24)));
    return drawn_as([&](const Seen& now) { return is_glance(now) && now.height > rest.height; },
                    "the glance opened under the pointer");
  }

  // The top ten drawn, as a hand waits to see its rows before it reaches for
  // one: a window grown to the top ten's size may still show the glance on a
  // busy machine, and a press below the glance falls through it.
  static ::testing::AssertionResult shows_the_top_ten() {
    return drawn_as([](const Seen& now) { return now.height == kTopTenHeight; }, "the top ten");
  }

  // Waits until the panel has the form `expected` wants and its outline
  // covers all of it: the page has drawn that form.
  template <class Expected>
  static ::testing::AssertionResult drawn_as(Expected expected, const std::string& what) {
    const ::testing::AssertionResult shown = panel_shows(expected, what);
    if (!shown) return shown;
    std::string extents;
    if (spin_until([&] { return outline_covers_panel(extents); }, kPatience)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the outline of " << what << " is still " << extents << " for " << panel();
  }

  // Whether the window's shape reaches over its whole size, as xwininfo
  // reports the shape's extents ("Window shape extents:  WxH+X+Y").
  static bool outline_covers_panel(std::string& extents) {
    const std::string info = run("xwininfo -shape -id " + std::to_string(session->panel));
    if (info.find("No window shape defined") != std::string::npos) return true;  // all of it
    std::smatch found;
    if (!std::regex_search(info, found, std::regex("Window shape extents:\\s*([0-9]+)x([0-9]+)\\+(-?[0-9]+)\\+(-?[0-9]+)")))
      return false;
    extents = found[0].str();
    const Seen now = panel();
    const int width = std::stoi(found[1]), height = std::stoi(found[2]);
    const int left = std::stoi(found[3]), top = std::stoi(found[4]);
    // The page's rounded corners may leave a pixel or two of each side out.
    constexpr int kCorner = 2;
    return left <= kCorner && top <= kCorner && left + width >= now.width - kCorner && top + height >= now.height - kCorner;
  }

  // Clicks at (x, y) on the screen.
  static void click(int x, int y) { hand("mousemove" + at(x, y) + " click 1"); }

  static inline Session* session = nullptr;
};

using Modes = ::testing::Types<WithoutACompositor, WithACompositor>;
struct ModeNames {
  template <class Mode>
  static std::string GetName(int) {
    return Mode::kCompositor ? "WithACompositor" : "WithoutACompositor";
  }
};
TYPED_TEST_SUITE(WalkThrough, Modes, ModeNames);

// --- the dot and the glance ---------------------------------------------------------

TYPED_TEST(WalkThrough, TheDotOpensIntoTheGlanceUnderThePointerAndGoesBackWhenItLeaves) {
  ASSERT_TRUE(this->rests_as(kDot));
  this->picture("walkthrough-dot");
  hand("mousemove 1256 24");
  ASSERT_TRUE(this->panel_shows([](const Seen& now) { return is_glance(now) && now.x == kGlanceX; }, "the glance"));
  this->picture("walkthrough-glance");
  EXPECT_TRUE(this->rests_as(kDot));
}

// Where things are in the panel, from its top-left corner: the glance of
// one row over its add field, and the rows of the top ten.
namespace glance {
constexpr int kRowY = 25;
constexpr int kWheelSpotX = 279;
constexpr int kCompleteX = 307;
constexpr int kShowTopTenX = 335;
constexpr int kAddFieldX = 90;
constexpr int kAddFieldY = 63;
constexpr int kBackgroundX = 90;  // between the row and the add field
constexpr int kBackgroundY = 42;
}  // namespace glance
namespace top_ten {
constexpr int kRowY[] = {63, 104, 145};
constexpr int kGripX = 25;
constexpr int kTitleX = 90;
constexpr int kPinX = 299;
constexpr int kBackX = 335;
constexpr int kBackY = 25;
}  // namespace top_ten

// --- adding with Enter ---------------------------------------------------------------

TYPED_TEST(WalkThrough, EnterInTheGlancesFieldAddsEachItem) {
  ASSERT_TRUE(this->rests_as(kDot));
  ASSERT_TRUE(this->opens_under_the_pointer());
  const Seen origin = this->panel();
  this->click(origin.x + glance::kAddFieldX, origin.y + glance::kAddFieldY);
  // The click gives the field the keyboard: the user sees its orange ring
  // (here crossing its top edge).
  std::vector<std::string> edge;
  ASSERT_TRUE(spin_until([&] {
    edge = column(origin.x + glance::kAddFieldX, origin.y + glance::kAddFieldY - 20, 12);
    return std::ranges::any_of(edge, is_orange);
  }, kPatience)) << "the field shows no focus ring: " << ::testing::PrintToString(edge);
  std::vector<std::string> added;
  for (const std::string title : {"Water the plants", "Buy bread", "Call the bank"}) {
    hand("type --delay 20 '" + title + "'");
    hand("key Return");
    added.push_back(title);
    // The user sees "Added as #N" before typing the next one.
    ASSERT_TRUE(this->list_holds([&](const model::Snapshot& list) { return titles(list) == added; },
                                 ::testing::PrintToString(added)));
  }
  this->picture("walkthrough-added");
  // Escape leaves the field; the panel rests again once the pointer leaves.
  hand("key Escape");
  EXPECT_TRUE(this->rests_as(kDot));
}

// --- a drop --------------------------------------------------------------------------

// Another application (tests/drag_source_app.cpp) offers a link; the hand
// drags it onto the dot, holds still while the panel opens under it, and
// lets go there.
TYPED_TEST(WalkThrough, ALinkDroppedOnThePanelIsAdded) {
  ASSERT_TRUE(this->rests_as(kDot));
  const fs::path said = this->session->root / "drag-source.out";
  Child source({TOVLANE_DRAG_SOURCE, "600", "100", "text/plain=Guide to the garden",
                "text/uri-list=https://example.org/guide"},
               environment_with({}), this->session->root / "drag-source");
  auto source_said = [&](const std::string& line, std::chrono::milliseconds patience = kPatience) {
    return spin_until([&] { return read_text(said).find(line + "\n") != std::string::npos; }, patience);
  };
  ASSERT_TRUE(source_said("shown"));
  std::string window;
  ASSERT_TRUE(spin_until([&] { return !(window = run("xdotool search --onlyvisible --name '^Drag source$'")).empty(); },
                         kPatience));
  const Seen from = seen(std::stoul(window));
  int nudge = 0;
  ASSERT_TRUE(spin_until([&] {
    hand("mousemove" + at(from.x + 20 + nudge++ % 2, from.y + 20));
    return source_said("entered", std::chrono::milliseconds(200));
  }, kPatience)) << "the pointer never came over the source";
  hand("mousedown 1");
  ASSERT_TRUE(source_said("pressed"));
  hand("mousemove" + at(from.x + 40, from.y + 30));
  ASSERT_TRUE(source_said("began"));
  // Onto the dot, in a few steps as a hand goes, then still.
  hand("mousemove 1100 40 mousemove 1250 28 mousemove 1256 24");
  ASSERT_TRUE(this->panel_shows([](const Seen& now) { return is_glance(now); }, "the glance opened under the drag"));
  ASSERT_TRUE(source_said("accepted")) << "the panel did not take the drag";
  hand("mouseup 1");
  EXPECT_TRUE(this->list_holds([](const model::Snapshot& list) {
    return std::ranges::count(titles(list), "Guide to the garden") == 1;
  }, "the dropped link"));
  this->picture("walkthrough-after-drop");
}

// --- the top ten ---------------------------------------------------------------------

// From the glance's chevron: an item dragged by its grip to the top, a title
// clicked, changed and saved, and Escape back to the glance.
TYPED_TEST(WalkThrough, TheTopTenReordersEditsAndGoesBackWithEscape) {
  ASSERT_TRUE(this->rests_as(kDot));
  ASSERT_TRUE(this->opens_under_the_pointer());
  Seen origin = this->panel();
  this->click(origin.x + glance::kShowTopTenX, origin.y + glance::kRowY);
  ASSERT_TRUE(this->shows_the_top_ten());
  origin = this->panel();
  this->picture("walkthrough-top-ten");

  // The third item's grip, pressed and moved up in steps above the first.
  const int grip = origin.x + top_ten::kGripX;
  std::string drag = "mousemove" + at(grip, origin.y + top_ten::kRowY[2]) + " mousedown 1";
  for (int y = top_ten::kRowY[2] - 5; y >= top_ten::kRowY[0] - 3; y -= 10) drag += " mousemove" + at(grip, origin.y + y) + " sleep 0.05";
  hand(drag + " mousemove" + at(grip, origin.y + top_ten::kRowY[0] - 3) + " sleep 0.1 mouseup 1");
  ASSERT_TRUE(this->list_holds([](const model::Snapshot& list) {
    return titles(list) == std::vector<std::string>{"Call the bank", "Water the plants", "Buy bread", "Guide to the garden"};
  }, "the third item first"));

  // Its title clicked: the editor, whose title field takes the new text. A
  // hand takes a moment between letting go and clicking again: the list's
  // drag swallows every click for 50 ms after its let-go, the one that
  // ends the drag among them.
  spin_for(150ms);
  this->click(origin.x + top_ten::kTitleX, origin.y + top_ten::kRowY[0]);
  ASSERT_TRUE(this->shows_the_top_ten());
  hand("sleep 0.3 key ctrl+a type --delay 20 'Call the bank at nine'");
  hand("key ctrl+Return");
  ASSERT_TRUE(this->list_holds([](const model::Snapshot& list) {
    return !list.items.empty() && list.items[0].item.title == "Call the bank at nine";
  }, "the first item retitled"));
  this->picture("walkthrough-top-ten-edited");

  hand("key Escape");
  EXPECT_TRUE(this->panel_shows([](const Seen& now) { return is_glance(now); }, "the glance after Escape"));
  EXPECT_TRUE(this->rests_as(kDot));
}

// --- pinned items at rest -------------------------------------------------------------

TYPED_TEST(WalkThrough, APinnedItemKeepsTheGlanceAtRest) {
  ASSERT_TRUE(this->rests_as(kDot));
  ASSERT_TRUE(this->opens_under_the_pointer());
  Seen origin = this->panel();
  this->click(origin.x + glance::kShowTopTenX, origin.y + glance::kRowY);
  ASSERT_TRUE(this->shows_the_top_ten());
  this->click(origin.x + top_ten::kPinX, origin.y + top_ten::kRowY[0]);
  ASSERT_TRUE(this->list_holds([](const model::Snapshot& list) {
    return pinned_titles(list) == std::vector<std::string>{"Call the bank at nine"};
  }, "the first item pinned"));
  this->click(origin.x + top_ten::kBackX, origin.y + top_ten::kBackY);
  ASSERT_TRUE(this->panel_shows([](const Seen& now) { return is_glance(now); }, "the glance"));
  hand("mousemove 640 790");
  // At rest: the glance of the pinned item, without the add field.
  EXPECT_TRUE(this->panel_shows([](const Seen& now) { return is_glance(now) && now.x == kGlanceX && now.height < 100; },
                                "the resting glance"));
  this->picture("walkthrough-pinned-at-rest");
}

// --- the wheel -------------------------------------------------------------------------

TYPED_TEST(WalkThrough, ThePointerRestingOnTheWheelSpotOpensTheWheel) {
  ASSERT_TRUE(this->rests_as(kPinnedGlance));
  ASSERT_TRUE(this->opens_under_the_pointer());
  const Seen origin = this->panel();
  hand("mousemove" + at(origin.x + glance::kWheelSpotX, origin.y + glance::kRowY));
  unsigned long wheel = 0;
  ASSERT_TRUE(spin_until([&] { return (wheel = this->window_titled("Tovlane wheel")) != 0; }, kPatience))
      << "no wheel";
  EXPECT_TRUE(seen(wheel).viewable);
  this->picture("walkthrough-wheel");
  hand("mousemove 640 790");
  EXPECT_TRUE(spin_until([&] { return !seen(wheel).viewable; }, kPatience)) << "the wheel stayed; " << this->errors();
}

// --- Undo ------------------------------------------------------------------------------

TYPED_TEST(WalkThrough, CtrlZReopensTheItemJustCompleted) {
  ASSERT_TRUE(this->rests_as(kPinnedGlance));
  ASSERT_TRUE(this->opens_under_the_pointer());
  const Seen origin = this->panel();
  this->click(origin.x + glance::kCompleteX, origin.y + glance::kRowY);
  ASSERT_TRUE(this->list_holds([](const model::Snapshot& list) {
    return std::ranges::count(titles(list), "Call the bank at nine") == 0 && list.completed_count == 1;
  }, "the first item completed"));
  this->picture("walkthrough-completed");
  hand("key ctrl+z");
  EXPECT_TRUE(this->list_holds([](const model::Snapshot& list) {
    return std::ranges::count(titles(list), "Call the bank at nine") == 1 && list.completed_count == 0;
  }, "the item open again"));
  hand("mousemove 640 790");
}

// --- the shortcut --------------------------------------------------------------------

TYPED_TEST(WalkThrough, TheShortcutHidesAndShowsThePanel) {
  // Completing unpinned the item, and reopening it leaves it unpinned.
  const Seen rest = kDot;
  ASSERT_TRUE(this->rests_as(rest));
  for (bool shown : {false, true}) {
    hand("key shift+super+space");
    EXPECT_TRUE(this->panel_shows([&](const Seen& now) { return now.viewable == shown; },
                                  shown ? "shown" : "hidden"));
  }
  EXPECT_TRUE(this->panel_shows(rest));
}

// --- dragging the panel ------------------------------------------------------------------

// A slow hand: three seconds of small steps from the glance's background.
// The panel stays the glance under the hand all the way, and stays where the
// hand lets go.
TYPED_TEST(WalkThrough, ThePanelDraggedSlowlyByItsBackgroundFollowsTheHandAndStaysWhereLeft) {
  ASSERT_TRUE(this->rests_as(kDot));
  ASSERT_TRUE(this->opens_under_the_pointer());
  const Seen start = this->panel();
  const int from_x = start.x + glance::kBackgroundX;
  const int from_y = start.y + glance::kBackgroundY;
  hand("mousemove" + at(from_x, from_y) + " mousedown 1");
  constexpr int kSteps = 30;  // 100 ms apart
  bool followed = true;
  for (int step = 1; step <= kSteps && followed; ++step) {
    hand("mousemove" + at(from_x - 10 * step, from_y + 8 * step) + " sleep 0.1");
    // Under the hand: the window manager's move may begin a step late, so
    // the glance's place is not fixed to the step, only the hand's being on it.
    const int hand_x = from_x - 10 * step;
    const int hand_y = from_y + 8 * step;
    const ::testing::AssertionResult under_the_hand = this->panel_shows([&](const Seen& now) {
      return is_glance(now) && hand_x >= now.x && hand_x < now.x + now.width && hand_y >= now.y &&
             hand_y < now.y + now.height;
    }, "the glance under the hand at step " + std::to_string(step));
    followed = under_the_hand;
    if (!followed) this->picture("walkthrough-drag-lost");
    EXPECT_TRUE(under_the_hand);
  }
  hand("mouseup 1");
  if (!followed) {
    // The rest of the check reads nothing useful; the panel goes back to rest.
    hand("mousemove 640 790");
    return;
  }
  const Seen left = this->panel();
  this->picture("walkthrough-dragged");
  EXPECT_TRUE(left.x < start.x && left.y > start.y) << "the panel did not go with the hand: " << left;
  const fs::path anchor = this->session->data() / "window-anchor.json";
  EXPECT_TRUE(spin_until([&] { return fs::exists(anchor); }, kPatience)) << "the new place was not kept";
  EXPECT_EQ(this->panel(), left) << "the panel moved after the hand let go";
  // At rest it stays by the place it was left (in the corner of that place
  // it is anchored to), not back where the drag began.
  hand("mousemove 640 790");
  EXPECT_TRUE(this->panel_shows([&](const Seen& now) {
    return now.viewable && now.height < left.height && now.x >= left.x && now.y >= left.y &&
           now.x + now.width <= left.x + left.width && now.y + now.height <= left.y + left.height;
  }, "the panel at rest where it was left"));
}

// --- a second start, and quitting ------------------------------------------------

TYPED_TEST(WalkThrough, ASecondStartOpensTheSettings) {
  const pid_t first = this->session->app->pid();
  Child second({TOVLANE_EXECUTABLE},
               environment_with({"XDG_DATA_HOME=" + (this->session->root / "data").string()}),
               this->session->root / "second");
  EXPECT_EQ(second.wait_for_exit(kPatience), 0) << read_text(this->session->root / "second.err");
  std::string settings;
  ASSERT_TRUE(spin_until([&] {
    settings = run("xdotool search --all --onlyvisible --pid " + std::to_string(first) + " --name '^Tovlane settings$'");
    return !settings.empty();
  }, kPatience)) << "no settings window";
  this->picture("walkthrough-settings");
  // Closed as a user closes it, through the window manager.
  hand("windowactivate --sync " + std::to_string(std::stoul(settings)) + " key alt+F4");
  EXPECT_TRUE(spin_until([&] { return !seen(std::stoul(settings)).viewable; }, kPatience));
}

// Without a tray, quitting is ending the process: the database is closed and
// its write-ahead log folded back into it.
TYPED_TEST(WalkThrough, EndingTheProcessQuitsCleanly) {
  const fs::path log = this->session->data() / "tovlane.db-wal";
  ASSERT_TRUE(fs::exists(this->session->database()));
  ASSERT_EQ(kill(this->session->app->pid(), SIGTERM), 0);
  EXPECT_EQ(this->session->app->wait_for_exit(kPatience), 0) << this->errors();
  EXPECT_TRUE(!fs::exists(log) || fs::file_size(log) == 0);
  this->session->app.reset();
}

}  // namespace
}  // namespace tovlane::desktop
