// Loading and saving the placement state's anchor.
#include "desktop/window/placement.h"

#include <gtest/gtest.h>

#include "desktop/window/testing/panel_fixture.h"

namespace tovlane::desktop::window {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty text; binary mode keeps the bytes as written for
// exact comparison.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PlacementTest : public testing::PanelFixture {
 protected:
  // Each call builds a new object from the file, so a second call stands for the program's next
  // start.
  std::shared_ptr<Placement> load() {
    auto loaded = Placement::load(memory->app);
    EXPECT_TRUE(loaded.ok());
    return loaded.ok() ? *loaded : nullptr;
  }
};

TEST_F(PlacementTest, WithoutAFileTheDefaultAnchorIsUsedAndNoFileIsMade) {
  auto placement = load();
  EXPECT_EQ(placement->anchor(), Anchor{});
  EXPECT_EQ(placement->path(), anchor_path());
  EXPECT_FALSE(fs::exists(anchor_path()));
  EXPECT_EQ(placement->last_placed(), std::nullopt);
  // The clock does not advance after loading, so the deadline equals the present and the quiet
  // window is already closed.
  EXPECT_EQ(placement->quiet_until(), memory->uptime->now());
}

TEST_F(PlacementTest, ADamagedFileGivesTheDefaultAndIsLeftUntouched) {
  // The text breaks off inside a key, as a partly written file would.
  const std::string damaged = "{\n  \"monitor\": \"screen\",\n  \"horizontal\": \"start\",\n  \"vert";
  write_anchor_file(damaged);
  EXPECT_EQ(load()->anchor(), Anchor{});
  EXPECT_EQ(read_text(anchor_path()), damaged);

  fs::remove(anchor_path());
  fs::create_directory(anchor_path());  // unreadable as a file
  EXPECT_EQ(load()->anchor(), Anchor{});
}

TEST_F(PlacementTest, ASavedAnchorIsWrittenWholeAndReadAtTheNextStart) {
  // The fractional 12.5 and the two different edges would show a rounded offset or swapped edges
  // after the round trip.
  const Anchor anchor{"screen", Edge::start, Edge::end, 12.5, 0};
  load()->save(anchor);
  EXPECT_EQ(read_text(anchor_path()), anchor_file_text(anchor));
  EXPECT_EQ(load()->anchor(), anchor);
  // Nothing but the file is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(data_dir()), fs::directory_iterator()), 1);
}

TEST_F(PlacementTest, AFailedWriteKeepsTheOldFileWhileMemoryTakesTheNewAnchor) {
  const Anchor old_anchor{std::nullopt, Edge::start, Edge::start, 1, 2};
  write_anchor_file(anchor_file_text(old_anchor));
  // Loaded while the file is still good, so memory holds the old anchor and the later comparison
  // proves that `save` replaced it.
  auto placement = load();
  // A folder in the way of the temporary file's rename.
  fs::remove(anchor_path());
  fs::create_directory(anchor_path());
  // A file inside keeps the folder from being removed or replaced as an empty one.
  fs::path inside = anchor_path() / "keep";
  std::ofstream(inside) << "x";
  const Anchor new_anchor{std::nullopt, Edge::end, Edge::end, 3, 4};
  // `save` reports no failure, so the test looks at its two effects: the anchor in memory and what
  // stands at the path.
  placement->save(new_anchor);
  EXPECT_EQ(placement->anchor(), new_anchor);
  EXPECT_TRUE(fs::is_directory(anchor_path()));
}

TEST_F(PlacementTest, WithoutADataFolderLoadingFails) {
  // This app replaces the fixture's before loading. The `load` helper is not used because it
  // expects success, while here the error itself is the result.
  memory = std::make_unique<testing::MemoryApp>(std::map<std::string, std::string>{{"HOME", ""}});
  EXPECT_FALSE(Placement::load(memory->app).ok());
}

}  // namespace
}  // namespace tovlane::desktop::window
