/*
 * Checks pinning against an actual store: set_pinned writes, pinned() reads back through
 * pinned_items, and raw SQL from the fixture counts rows or plants text that set_pinned could not
 * write.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/store/testing/store_fixture.h"

namespace tovlane::store {
namespace {

const Uuid kA = *Uuid::parse("00000000-0000-4000-8000-00000000000a");
const Uuid kB = *Uuid::parse("00000000-0000-4000-8000-00000000000b");

class StorePins : public testing::StoreFixture {
 protected:
  std::vector<Uuid> pinned() {
    auto ids = store().pinned_items();
    EXPECT_TRUE(ids.ok()) << ids.error().message();
    if (!ids.ok()) return {};
    // The query has no ORDER BY, so the ids are sorted before a test compares them as a list.
    std::sort(ids->begin(), ids->end());
    return *ids;
  }
};

TEST_F(StorePins, PinningTwiceKeepsOneRowAndUnpinningRemovesIt) {
  ASSERT_TRUE(store().set_pinned(kA, true).ok());
  ASSERT_TRUE(store().set_pinned(kA, true).ok());
  ASSERT_TRUE(store().set_pinned(kB, true).ok());
  EXPECT_EQ(rows("SELECT item_id FROM pinned_items WHERE item_id = '" + kA.to_string() + "'").size(), 1u);
  EXPECT_EQ(pinned(), (std::vector<Uuid>{kA, kB}));
  ASSERT_TRUE(store().set_pinned(kA, false).ok());
  EXPECT_EQ(pinned(), std::vector<Uuid>{kB});
}

TEST_F(StorePins, UnpinningWhatIsNotPinnedSucceeds) {
  EXPECT_TRUE(store().set_pinned(kA, false).ok());
  EXPECT_TRUE(pinned().empty());
}

TEST_F(StorePins, AStoredIdThatIsNotAUuidReadsAsNil) {
  // set_pinned takes a Uuid, so malformed text has to go in by SQL; it comes back as nil and does
  // not fail the list.
  exec("INSERT INTO pinned_items (item_id) VALUES ('pin-me')");
  EXPECT_EQ(pinned(), std::vector<Uuid>{Uuid::nil()});
}

}  // namespace
}  // namespace tovlane::store
