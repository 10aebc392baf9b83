// The pointer tick on the in-memory platform, stepped by a manual clock.
#include "desktop/window/pointer_tracking.h"

#include <gtest/gtest.h>

#include "desktop/window/display_modes.h"
#include "desktop/window/placement.h"
#include "desktop/window/testing/panel_fixture.h"
#include "desktop/window/wheel.h"

namespace tovlane::desktop::window {
namespace {

using namespace std::chrono_literals;
using testing::monitor;
using Event = RecordingEmitter::Event;

TEST(MonitorKey, NamesFramesAndScalesOnly) {
  const Monitor screen = monitor("screen", {{0, 0}, {1280, 800}});
  EXPECT_EQ(monitor_key({screen}), "screen@0,0 1280x800 1");
  EXPECT_EQ(monitor_key({monitor("hidpi", {{-1920, 0}, {2880, 1800}}, 1.5), monitor(std::nullopt, {{0, 0}, {800, 600}}, 2)}),
            "hidpi@-1920,0 2880x1800 1.5;@0,0 800x600 2");
  EXPECT_EQ(monitor_key({}), "");
  // A bar taking part of the screen changes the work area only.
  EXPECT_EQ(monitor_key({monitor("screen", {{0, 0}, {1280, 800}}, 1, 30)}), monitor_key({screen}));
}

// A glance panel at (910, 10), 360 x 202, the pointer tick running.
class PointerTickTest : public testing::PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    start();
    track_pointer(memory->app);
  }
  void show_glance() { ASSERT_TRUE(show_mode(memory->app, "main", Mode::glance, 3, 1, false).ok()); }
  void pointer(std::optional<PhysicalPoint> at) { memory->windows.set_pointer(at); }
  void ticks(int count) { memory->advance(count * kPointerTickPeriod); }
  // No tick at the next beat (at most a later look at the monitors).
  bool tick_rests() {
    const auto due = memory->timers->next_due();
    return !due || *due - memory->uptime->now() > kPointerTickPeriod;
  }
  // The pointer events sent since the last call.
  std::vector<Event> sent() {
    std::vector<Event> all = memory->events.events(), pointer_events;
    for (size_t i = seen_; i < all.size(); ++i)
      if (all[i].name.find("pointer") != std::string::npos) pointer_events.push_back(all[i]);
    seen_ = all.size();
    return pointer_events;
  }

  size_t seen_ = 0;
};

TEST_F(PointerTickTest, SendsEnteringMovingAndLeavingOnChangeOnlyPointerBeforePointerAt) {
  pointer(PhysicalPoint{930, 40});
  ticks(3);
  EXPECT_TRUE(sent().empty()) << "nothing before the panel shows";
  show_glance();
  ticks(1);
  EXPECT_EQ(sent(), (std::vector<Event>{{"pointer", "true"}, {"pointer-at", "[20,30]"}}));
  ticks(5);
  EXPECT_TRUE(sent().empty()) << "a resting pointer sends nothing";
  pointer(PhysicalPoint{931, 40});
  ticks(1);
  EXPECT_EQ(sent(), (std::vector<Event>{{"pointer-at", "[21,30]"}}));
  pointer(PhysicalPoint{900, 40});
  ticks(1);
  EXPECT_EQ(sent(), (std::vector<Event>{{"pointer", "false"}, {"pointer-at", "null"}}));
  ticks(3);
  EXPECT_TRUE(sent().empty());
}

TEST_F(PointerTickTest, HidingSendsNothingAndShowingAgainReportsAfresh) {
  show_glance();
  pointer(PhysicalPoint{930, 40});
  ticks(1);
  sent();
  ASSERT_TRUE(show_mode(memory->app, "main", Mode::hidden, 0, 0, false).ok());
  ticks(3);
  EXPECT_TRUE(sent().empty()) << "no \"pointer\" false for a hidden panel";
  show_glance();
  ticks(1);
  EXPECT_EQ(sent(), (std::vector<Event>{{"pointer", "true"}})) << "the same position was kept over the hiding";

  ASSERT_TRUE(show_mode(memory->app, "main", Mode::hidden, 0, 0, false).ok());
  ticks(1);
  pointer(PhysicalPoint{10, 10});
  show_glance();
  ticks(3);
  EXPECT_EQ(sent(), (std::vector<Event>{{"pointer-at", "null"}}));
}

TEST_F(PointerTickTest, TheWheelIsReportedFirstAndForgottenWhenHidden) {
  ASSERT_TRUE(wheel::create(memory->app).ok());
  show_glance();
  // The wheel over the panel's left part: (860, 46) to (1160, 286).
  ASSERT_TRUE(wheel::open(memory->app, "item", 100, 60).ok());
  pointer(PhysicalPoint{930, 40});  // over the panel only
  ticks(1);
  EXPECT_EQ(sent(), (std::vector<Event>{{"pointer", "true"}, {"pointer-at", "[20,30]"}}));
  pointer(PhysicalPoint{930, 50});  // over both
  ticks(1);
  EXPECT_EQ(sent(), (std::vector<Event>{{"wheel-pointer-at", "[70,4]"}, {"pointer-at", "[20,40]"}}));
  ASSERT_TRUE(wheel::close(memory->app, false).ok());
  ticks(1);
  EXPECT_TRUE(sent().empty());
  pointer(PhysicalPoint{10, 700});
  ASSERT_TRUE(wheel::open(memory->app, "item", 100, 60).ok());
  ticks(1);
  EXPECT_EQ(sent(), (std::vector<Event>{{"pointer", "false"}, {"pointer-at", "null"}}))
      << "a wheel shown with the pointer outside sends nothing";
}

// An opening tells the wheel's page that the pointer stands at the wheel's
// centre. The next tick reports from there: a hand gone before that tick
// is told the page (or the wheel would stay open over the panel), and a
// pointer that was never over the wheel is not.
TEST_F(PointerTickTest, TheWheelsPageHearsFromTheCentreItOpenedFor) {
  struct Case {
    const char* what;
    PhysicalPoint at_opening;
    PhysicalPoint at_first_tick;
    std::vector<Event> told;
  };
  // The wheel for (100, 60) lies at (860, 46) to (1160, 286), its centre at
  // (1010, 70).
  const Case cases[] = {
      {"resting on the centre", {1010, 70}, {1010, 70}, {}},
      {"gone off the wheel before the first tick", {1010, 70}, {930, 40}, {{"wheel-pointer-at", "null"}}},
      {"moved within the wheel", {1010, 70}, {1020, 80}, {{"wheel-pointer-at", "[160,34]"}}},
      {"elsewhere, opened from the keyboard", {10, 700}, {930, 40}, {}},
  };
  ASSERT_TRUE(wheel::create(memory->app).ok());
  show_glance();
  const auto told_the_wheel = [&] {
    std::vector<Event> wheel_events;
    for (const Event& event : sent())
      if (event.name == "wheel-pointer-at") wheel_events.push_back(event);
    return wheel_events;
  };
  for (const Case& each : cases) {
    pointer(each.at_opening);
    ASSERT_TRUE(wheel::open(memory->app, "item", 100, 60).ok());
    pointer(each.at_first_tick);
    ticks(1);
    EXPECT_EQ(told_the_wheel(), each.told) << each.what;
    ASSERT_TRUE(wheel::close(memory->app, false).ok());
    ticks(1);
    sent();
  }

  // Opened again while shown, the page again takes the centre.
  pointer(PhysicalPoint{1010, 70});
  ASSERT_TRUE(wheel::open(memory->app, "item", 100, 60).ok());
  pointer(PhysicalPoint{1020, 80});
  ticks(1);
  ASSERT_TRUE(wheel::open(memory->app, "other", 100, 60).ok());
  ticks(1);
  EXPECT_EQ(told_the_wheel(), (std::vector<Event>{{"wheel-pointer-at", "[160,34]"}, {"wheel-pointer-at", "[160,34]"}}));
}

// Sent many times a second, the pointer events go only to the page of the
// window they are about: no other page listens to them.
TEST_F(PointerTickTest, EachPointerEventGoesToItsOwnWindowOnly) {
  ASSERT_TRUE(wheel::create(memory->app).ok());
  show_glance();
  ASSERT_TRUE(wheel::open(memory->app, "item", 100, 60).ok());
  const size_t before = memory->events.sent().size();
  pointer(PhysicalPoint{930, 50});  // over both
  ticks(1);
  pointer(PhysicalPoint{10, 700});  // over neither
  ticks(1);
  std::vector<std::pair<std::string, std::optional<std::string>>> windows;
  const auto all = memory->events.sent();
  for (size_t i = before; i < all.size(); ++i)
    if (all[i].event.name.find("pointer") != std::string::npos) windows.emplace_back(all[i].event.name, all[i].window);
  EXPECT_EQ(windows, (std::vector<std::pair<std::string, std::optional<std::string>>>{
                         {"wheel-pointer-at", "wheel"},
                         {"pointer", "main"},
                         {"pointer-at", "main"},
                         {"wheel-pointer-at", "wheel"},
                         {"pointer", "main"},
                         {"pointer-at", "main"},
                     }));
}

TEST_F(PointerTickTest, TheFirstMonitorCheckOnlyRecordsReplacingComesFromTheFiftiethTick) {
  show_glance();
  ticks(24);
  memory->windows.set_monitors({monitor("screen", {{0, 0}, {1600, 900}})});
  ticks(1);  // tick 25: the first key is recorded only
  EXPECT_EQ(main().position, (PhysicalPoint{910, 10}));
  memory->windows.set_monitors({monitor("screen", {{0, 0}, {1920, 1080}})});
  ticks(24);
  EXPECT_EQ(main().position, (PhysicalPoint{910, 10})) << "the monitors are looked at on every 25th tick only";
  ticks(1);
  EXPECT_EQ(main().position, (PhysicalPoint{1550, 10}));
}

TEST_F(PointerTickTest, AHiddenPanelSkipsTheMonitorCheck) {
  show_glance();
  ticks(25);
  ASSERT_TRUE(show_mode(memory->app, "main", Mode::hidden, 0, 0, false).ok());
  memory->windows.set_monitors({monitor("screen", {{0, 0}, {1920, 1080}})});
  ticks(25);
  EXPECT_EQ(main().position, (PhysicalPoint{910, 10}));
}

// While neither the panel nor the wheel shows, the tick would change nothing
// but its count: it sets no timer, so the process is not woken 25 times a
// second, and a window shown again finds the count and the beat as if it
// had ticked all along.
TEST_F(PointerTickTest, WhileNothingShowsTheTickRestsAndKeepsItsCount) {
  show_glance();
  ticks(25);  // tick 25 records the monitors' key
  ticks(5);
  ASSERT_TRUE(show_mode(memory->app, "main", Mode::hidden, 0, 0, false).ok());
  ticks(1);  // tick 31, hidden
  EXPECT_TRUE(tick_rests()) << "the tick kept running while nothing shows";
  ticks(11);  // ticks 32 to 42 rest
  pointer(PhysicalPoint{930, 40});
  show_glance();
  memory->windows.set_monitors({monitor("screen", {{0, 0}, {1920, 1080}})});
  ASSERT_TRUE(memory->timers->next_due());
  EXPECT_LE(*memory->timers->next_due() - memory->uptime->now(), kPointerTickPeriod);
  ticks(1);  // tick 43
  EXPECT_EQ(sent(), (std::vector<Event>{{"pointer", "true"}, {"pointer-at", "[20,30]"}}));
  ticks(6);
  EXPECT_EQ(main().position, (PhysicalPoint{910, 10}));
  ticks(1);  // tick 50 looks at the monitors
  EXPECT_EQ(main().position, (PhysicalPoint{1550, 10}));
}

TEST_F(PointerTickTest, AShownWheelIsReportedWhileThePanelIsHidden) {
  ASSERT_TRUE(wheel::create(memory->app).ok());
  show_glance();
  ASSERT_TRUE(wheel::open(memory->app, "item", 100, 60).ok());
  ASSERT_TRUE(show_mode(memory->app, "main", Mode::hidden, 0, 0, false).ok());
  ticks(2);
  pointer(PhysicalPoint{930, 50});
  ticks(1);
  EXPECT_EQ(sent(), (std::vector<Event>{{"wheel-pointer-at", "[70,4]"}}));
}

// With a window shown and the pointer still, the ticks would repeat the
// last one: the tick rests too, until the pointer, a window or the monitors
// change, and then does what it would have done.
TEST_F(PointerTickTest, AShownPanelWithThePointerStillLetsTheTickRestUntilSomethingChanges) {
  show_glance();
  pointer(PhysicalPoint{930, 40});
  ticks(1);
  EXPECT_EQ(sent(), (std::vector<Event>{{"pointer", "true"}, {"pointer-at", "[20,30]"}}));
  ticks(24);
  EXPECT_FALSE(tick_rests()) << "rested before the monitors were first looked at";
  ticks(3);
  EXPECT_TRUE(tick_rests()) << "the tick kept running with the pointer still";

  pointer(PhysicalPoint{931, 40});
  ticks(1);
  EXPECT_EQ(sent(), (std::vector<Event>{{"pointer-at", "[21,30]"}}));
  ticks(3);
  EXPECT_TRUE(tick_rests());

  ASSERT_TRUE(memory->windows.set_position("main", {860, 60}).ok());  // another application moved it
  ticks(1);
  EXPECT_EQ(main().position, (PhysicalPoint{860, 60}));
  ticks(1);
  EXPECT_EQ(main().position, (PhysicalPoint{910, 10}));
  ticks(26);  // to tick 60
  EXPECT_TRUE(tick_rests());

  // Tick 75 looks at the monitors, as if the tick had never rested.
  memory->windows.set_monitors({monitor("screen", {{0, 0}, {1920, 1080}})});
  ticks(14);
  EXPECT_EQ(main().position, (PhysicalPoint{910, 10}));
  ticks(1);
  EXPECT_EQ(main().position, (PhysicalPoint{1550, 10}));
}

// A resting tick that is woken late, after its look at the monitors fell
// due but before the timer for it ran, still looks at them on that tick.
TEST_F(PointerTickTest, AWakeAfterTheMonitorCheckFellDueStillLooksAtTheMonitors) {
  show_glance();
  pointer(PhysicalPoint{930, 40});
  ticks(28);  // tick 25 records the monitors' key; the tick rests from 27
  ASSERT_TRUE(tick_rests());
  memory->windows.set_monitors({monitor("screen", {{0, 0}, {1920, 1080}})});
  ticks(3);  // woken, and resting again at tick 31
  ASSERT_TRUE(tick_rests());
  // The loop is busy past tick 50's instant; a move wakes the tick before
  // the timer for tick 50 runs.
  memory->uptime->advance(20 * kPointerTickPeriod);
  pointer(PhysicalPoint{931, 40});
  ticks(1);
  EXPECT_EQ(main().position, (PhysicalPoint{1550, 10})) << "the look at the monitors was skipped";
}

// Every wake from rest replaces the timer that was waiting for the next
// look at the monitors: the process is never woken for nothing.
TEST_F(PointerTickTest, AWakeFromRestLeavesOneTimerWaiting) {
  show_glance();
  pointer(PhysicalPoint{930, 40});
  ticks(28);
  ASSERT_TRUE(tick_rests());
  ASSERT_EQ(memory->timers->pending(), 1u);
  for (int32_t x = 931; x < 934; ++x) {
    pointer(PhysicalPoint{x, 40});
    EXPECT_EQ(memory->timers->pending(), 1u) << "woken at " << x;
    ticks(3);
    EXPECT_EQ(memory->timers->pending(), 1u);
  }
}

// Without a way to hear moves (X without XInput 2) the tick never rests
// while a window shows: every move is heard at the next beat.
class PointerTickWithoutHearingMoves : public PointerTickTest {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    memory->windows.hear_moves(false);
    start();
    track_pointer(memory->app);
  }
};

TEST_F(PointerTickWithoutHearingMoves, KeepsItsBeatWhileAWindowShows) {
  show_glance();
  pointer(PhysicalPoint{100, 600});
  ticks(60);
  EXPECT_FALSE(tick_rests());
  sent();
  memory->windows.warp_pointer(PhysicalPoint{930, 40});
  ticks(1);
  EXPECT_EQ(sent(), (std::vector<Event>{{"pointer", "true"}, {"pointer-at", "[20,30]"}}));
}

TEST_F(PointerTickTest, AForeignMoveIsUndoneOnceThePanelRests) {
  show_glance();
  ticks(10);
  ASSERT_TRUE(memory->windows.set_position("main", {860, 60}).ok());
  ticks(1);
  EXPECT_EQ(main().position, (PhysicalPoint{860, 60}));
  ticks(1);
  EXPECT_EQ(main().position, (PhysicalPoint{910, 10}));
}

// While the user drags the panel the window manager moves it after the
// hand, and a frame read a moment late leaves the hand outside it: the page
// is not told the hand left, which would turn the glance under the hand into
// the dot. Once the drag is over, the truth is told.
TEST_F(PointerTickTest, ThroughADragTheHandIsNeverReportedLeavingThePanel) {
  show_glance();
  pointer(PhysicalPoint{930, 40});
  ticks(1);
  sent();
  memory->app.state().state<Placement>().extend_drag();
  pointer(PhysicalPoint{880, 60});  // ahead of a panel not yet moved
  ticks(5);
  EXPECT_TRUE(sent().empty());
  pointer(PhysicalPoint{931, 41});
  ticks(1);
  EXPECT_EQ(sent(), (std::vector<Event>{{"pointer-at", "[21,31]"}}));
  pointer(PhysicalPoint{880, 60});
  memory->advance(kDragWindow);
  EXPECT_EQ(sent(), (std::vector<Event>{{"pointer", "false"}, {"pointer-at", "null"}}));
}

TEST_F(PointerTickTest, PointerInCountsOffsetZeroInsideAndTheFullSizeOutside) {
  show_glance();
  struct Case {
    PhysicalPoint pointer;
    std::optional<PointerAt> at;
  };
  for (const Case& c : std::vector<Case>{{{910, 10}, PointerAt{0, 0}},
                                         {{1269, 211}, PointerAt{359, 201}},
                                         {{1270, 100}, std::nullopt},
                                         {{1000, 212}, std::nullopt},
                                         {{909, 100}, std::nullopt}}) {
    pointer(c.pointer);
    auto at = pointer_in(memory->app, "main");
    ASSERT_TRUE(at.ok());
    EXPECT_EQ(*at, c.at) << c.pointer.x << "," << c.pointer.y;
  }
  pointer(std::nullopt);
  EXPECT_FALSE(pointer_in(memory->app, "main").ok());
  EXPECT_FALSE(pointer_in(memory->app, "nowhere").ok());
}

}  // namespace
}  // namespace tovlane::desktop::window
