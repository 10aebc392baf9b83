// Statements the store keeps between uses must come back as if newly
// prepared: no read left open, no earlier bindings, none shared by two uses
// at once, none outliving their connection.
#include "core/store/statement_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/store/testing/store_fixture.h"

namespace tovlane::store {
namespace {

constexpr const char* kCursors = "SELECT value FROM sync_state ORDER BY key";

class KeptStatements : public testing::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    exec("INSERT INTO sync_state (key, value) VALUES ('a', 1), ('b', 2)");
  }

  // Every value of kCursors, read through the store.
  std::vector<std::int64_t> values() {
    std::vector<std::int64_t> read;
    auto statement = store().prepare(kCursors);
    EXPECT_TRUE(statement.ok());
    while (statement && statement->step().value()) read.push_back(statement->int64(0).value());
    return read;
  }
};

TEST_F(KeptStatements, AQueryLeftAfterItsFirstRowHoldsNoReadOpen) {
  {
    auto statement = store().prepare(kCursors);
    ASSERT_TRUE(statement.ok());
    ASSERT_TRUE(statement->step().value());
  }
  // VACUUM INTO refuses to run beside a statement still reading.
  auto backed_up = store().back_up(dir_.file("copy.db"));
  EXPECT_TRUE(backed_up.ok()) << backed_up.error().message();
}

TEST_F(KeptStatements, AStatementTakenAgainHasNoBindingsOfItsLastUse) {
  constexpr const char* kEcho = "SELECT ?1";
  {
    auto statement = store().prepare(kEcho);
    ASSERT_TRUE(statement.ok());
    ASSERT_TRUE(statement->bind_int64(1, 5).ok());
    ASSERT_TRUE(statement->step().value());
  }
  auto statement = store().prepare(kEcho);
  ASSERT_TRUE(statement.ok());
  ASSERT_TRUE(statement->step().value());
  EXPECT_TRUE(statement->is_null(0));
}

TEST_F(KeptStatements, TwoUsesOfTheSameSqlAtOnceEachReadEveryRow) {
  auto outer = store().prepare(kCursors);
  ASSERT_TRUE(outer.ok());
  std::vector<std::vector<std::int64_t>> inner;
  while (outer->step().value()) inner.push_back(values());
  EXPECT_EQ(inner, (std::vector<std::vector<std::int64_t>>{{1, 2}, {1, 2}}));
  EXPECT_EQ(values(), (std::vector<std::int64_t>{1, 2})) << "after both went back";
}

TEST_F(KeptStatements, StatementsKeepWorkingAfterTheConnectionIsOpenedAgain) {
  EXPECT_EQ(values(), (std::vector<std::int64_t>{1, 2}));
  ASSERT_TRUE(store().closed_while([&] { exec("UPDATE sync_state SET value = 3 WHERE key = 'a'"); }).ok());
  EXPECT_EQ(values(), (std::vector<std::int64_t>{3, 2}));
}

}  // namespace
}  // namespace tovlane::store
