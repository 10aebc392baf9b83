// Telling the user's drags from other moves of the main panel, on the
// in-memory platform with a manual uptime clock.
#include "desktop/window/user_moves.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "desktop/window/display_modes.h"
#include "desktop/window/testing/panel_fixture.h"

namespace tovlane::desktop::window {
namespace {

using namespace std::chrono_literals;

// A glance panel placed at (910, 10), 360 x 202, on the 1280 x 800 screen.
class UserMovesTest : public testing::PanelFixture {
 protected:
  // The order matters: the base class makes the app, start() registers the Placement that
  // show_mode and the looks use, and only then can the panel be placed. The pointer belongs to the
  // current app, so it is taken again on every SetUp.
  void SetUp() override {
    PanelFixture::SetUp();
    placement = &start();
    ASSERT_TRUE(show_mode(memory->app, "main", Mode::glance, 3, 1, false).ok());
    ASSERT_EQ(main().position, kPlaced);
  }

  // Goes straight to the window system, past record_placement, so last_placed() keeps the old
  // position and the move looks like one the program did not make.
  void move(PhysicalPoint to) { ASSERT_TRUE(memory->windows.set_position("main", to).ok()); }
  // One periodic look, as a pointer tick takes it.
  void look() { ASSERT_TRUE(adopt_user_move(memory->app, "main", true).ok()); }
  std::string file() const {
    std::ifstream in(anchor_path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::vector<std::string> grows_up() {
    std::vector<std::string> sent;
    for (const auto& event : memory->events.events())
      if (event.name == "grows-up") sent.push_back(event.payload_json);
    return sent;
  }

  static constexpr PhysicalPoint kPlaced{910, 10};
  Placement* placement = nullptr;
};

TEST_F(UserMovesTest, ADisplacedPanelIsAdoptedRenewedPutBackOrLeftByDragWindowAndRest) {
  // The panel dragged 50 px left and down: 60 px from the right and top.
  const Anchor dropped{"screen", Edge::end, Edge::start, 60, 60};
  struct Case {
    const char* name;
    bool drag;
    bool rests;  // one more look finds it where it was
    PhysicalPoint ends_at;
    bool adopted;
  };
  for (const Case& c : std::vector<Case>{{"drag, moving: renewed only", true, false, {860, 60}, false},
                                         {"drag, at rest: adopted", true, true, {860, 60}, true},
                                         {"no drag, at rest: put back", false, true, kPlaced, false},
                                         {"no drag, moving: left alone", false, false, {860, 60}, false}}) {
    SCOPED_TRACE(c.name);
    // Gives each case a new app, clock and data folder, so that no anchor file or event is left
    // from the case before. The framework's own SetUp and TearDown still pair up around the loop.
    TearDown();
    SetUp();
    memory->advance(400ms);  // past the quiet window
    look();                  // seen where it was placed
    if (c.drag) placement->extend_drag();
    memory->advance(1000ms);
    move({860, 60});
    // This look finds the position changed, so a periodic call neither adopts nor puts back yet;
    // it only renews an open drag. The second look, with the panel unmoved, acts.
    look();
    if (c.rests) look();
    EXPECT_EQ(main().position, c.ends_at);
    EXPECT_EQ(placement->anchor(), c.adopted ? dropped : Anchor{});
    EXPECT_EQ(std::filesystem::exists(anchor_path()), c.adopted);
    EXPECT_EQ(grows_up(), c.adopted ? std::vector<std::string>{"false"} : std::vector<std::string>{});
    if (c.adopted) {
      // Adopting records the drop as the placement, so later looks no longer find the panel
      // displaced.
      EXPECT_EQ(placement->last_placed(), (PhysicalPoint{860, 60}));
    }
    // A move inside the drag window keeps it open 1.5 s past the move.
    memory->advance(1000ms);
    // The drag opened at 0 ms would end at 1500 ms. The look at 1000 ms renewed it to 2500 ms, so
    // it is still open now, at 2000 ms.
    EXPECT_EQ(placement->is_dragging(), c.drag);
  }
}

TEST_F(UserMovesTest, SmallMovesAndMovesInsideTheQuietWindowAreLeftAlone) {
  struct Case {
    const char* name;
    std::chrono::milliseconds after_placing;
    PhysicalPoint to;
    bool drag;
  };
  // The threshold is strict and taken per axis: 913 - 910 = 3 does not exceed 3, so the panel
  // counts as standing where it was placed.
  for (const Case& c : std::vector<Case>{{"3 px right and up, no drag", 400ms, {913, 7}, false},
                                         {"3 px, dragged", 400ms, {907, 13}, true},
                                         {"50 px inside the quiet window", 100ms, {860, 60}, false},
                                         {"50 px dragged inside the quiet window", 100ms, {860, 60}, true}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    memory->advance(c.after_placing);
    look();
    if (c.drag) placement->extend_drag();
    move(c.to);
    look();
    // A panel at rest is what a periodic look would adopt or put back, so this second look shows
    // that the threshold or the quiet window held it off.
    look();
    EXPECT_EQ(main().position, c.to);
    EXPECT_EQ(placement->anchor(), Anchor{});
    EXPECT_FALSE(std::filesystem::exists(anchor_path()));
  }
}

TEST_F(UserMovesTest, ADragDroppedLowSendsGrowsUpTrueAndWritesTheFile) {
  memory->advance(400ms);
  look();
  placement->extend_drag();
  move({100, 500});  // centre below the screen's centre
  look();
  memory->advance(40ms);
  look();
  EXPECT_EQ(grows_up(), std::vector<std::string>{"true"});
  // The 202 px high panel ends at y 702, which leaves 800 - 702 = 98 px below it; its left edge is
  // 100 px from the screen's.
  EXPECT_EQ(file(), anchor_file_text(Anchor{"screen", Edge::start, Edge::end, 100, 98}));
}

TEST_F(UserMovesTest, NotPeriodicAdoptsAMovingDragAtOnceAndLeavesOtherMovesToTheCaller) {
  memory->advance(400ms);
  look();
  move({860, 60});
  ASSERT_TRUE(adopt_user_move(memory->app, "main", false).ok());
  EXPECT_EQ(placement->anchor(), Anchor{});  // no drag: the caller places it anyway
  EXPECT_EQ(main().position, (PhysicalPoint{860, 60}));

  placement->extend_drag();
  move({850, 70});
  // The panel has just moved, which would make a periodic look wait. This call adopts at once, as
  // the caller is about to place the panel: 1280 - 850 - 360 = 70 px from the right.
  ASSERT_TRUE(adopt_user_move(memory->app, "main", false).ok());
  EXPECT_EQ(placement->anchor(), (Anchor{"screen", Edge::end, Edge::start, 70, 70}));
}

TEST_F(UserMovesTest, AModeChangeInsideAnOpenDragAdoptsTheDropBeforePlacingTheNewSize) {
  memory->advance(400ms);
  look();
  placement->extend_drag();
  move({860, 60});
  // Were the new size placed first, the panel would return to the old anchor and the drop would be
  // lost.
  ASSERT_TRUE(show_mode(memory->app, "main", Mode::top_ten, 0, 0, false).ok());
  EXPECT_EQ(placement->anchor(), (Anchor{"screen", Edge::end, Edge::start, 60, 60}));
  EXPECT_EQ(main().position, (PhysicalPoint{860, 60}));
  EXPECT_EQ(main().size, (LogicalSize{360, 560}));
}

TEST_F(UserMovesTest, RepositionPutsTheMainPanelAtItsAnchorAndOpensTheQuietWindow) {
  move({0, 0});
  ASSERT_TRUE(reposition(memory->app, "main").ok());
  EXPECT_EQ(main().position, kPlaced);
  // reposition passes on the size it read, divided by the scale, so only the position changes.
  EXPECT_EQ(main().size, (LogicalSize{360, 202}));
  EXPECT_TRUE(placement->in_quiet_window());
  EXPECT_EQ(reposition(memory->app, "nowhere").error(), "window not found: nowhere");
}

TEST_F(UserMovesTest, MoveToRecordsThePlacementBeforeMoving) {
  // Lets the quiet window from SetUp run out, so that the one found below is move_to's own.
  memory->advance(400ms);
  ASSERT_TRUE(move_to(memory->app, "main", {500, 300}).ok());
  EXPECT_EQ(main().position, (PhysicalPoint{500, 300}));
  EXPECT_EQ(placement->last_placed(), (PhysicalPoint{500, 300}));
  EXPECT_TRUE(placement->in_quiet_window());
  // The placement is recorded before the move is tried, so even this failed call leaves (1, 1) as
  // the last one.
  EXPECT_EQ(move_to(memory->app, "nowhere", {1, 1}).error(), "window not found: nowhere");
}

}  // namespace
}  // namespace tovlane::desktop::window
