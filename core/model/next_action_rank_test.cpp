/*
 * Checks which neighbours rank_before_next chooses, by comparing its key with the one
 * rank::between gives for the expected bounds and an equally seeded random source.
 */
#include "core/model/next_action_rank.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/rank.h"

namespace tovlane::model {
namespace {

// Ids differ in their last byte only.
Uuid id(std::uint8_t n) {
  Uuid::Bytes bytes{};
  bytes[15] = n;
  return Uuid(bytes);
}

const Action kDoneA{id(1), "a", "A", true};
const Action kOpenB{id(2), "b", "G", false};
const Action kOpenC{id(3), "c", "P", false};
// The same id and rank as kOpenB but finished, for the row where every action is done.
const Action kDoneB{id(2), "b", "G", true};

// The neighbours the key must be drawn between (absent = no bound).
struct Case {
  const char* name;
  std::vector<Action> actions;
  std::optional<Uuid> except;
  std::optional<std::string> lower;
  std::optional<std::string> upper;
};

TEST(RankBeforeNext, LiesJustBeforeTheFirstUnfinishedAction) {
  const std::vector<Case> cases = {
      {"after the done ones", {kDoneA, kOpenB, kOpenC}, std::nullopt, "A", "G"},
      {"skipping the excepted one", {kDoneA, kOpenB, kOpenC}, id(2), "A", "P"},
      {"after all when all are done", {kDoneA, kDoneB}, std::nullopt, "G", std::nullopt},
      {"before the first when it is open", {kOpenB, kOpenC}, std::nullopt, std::nullopt, "G"},
      {"first key of an empty list", {}, std::nullopt, std::nullopt, std::nullopt},
      {"only the excepted one", {kOpenB}, id(2), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two sources with one seed yield the same sequence, so the keys can match only if both calls
    // draw alike.
    SeededRandom random(7);
    SeededRandom same(7);
    const std::string key = rank_before_next(c.actions, c.except, random);
    // The views point into `c`, which outlives the call.
    const auto view = [](const std::optional<std::string>& s) {
      return s ? std::optional<std::string_view>(*s) : std::nullopt;
    };
    EXPECT_EQ(key, rank::between(view(c.lower), view(c.upper), same));
    // Checks the order itself, apart from what rank::between returns.
    if (c.lower) {
      EXPECT_GT(key, *c.lower);
    }
    if (c.upper) {
      EXPECT_LT(key, *c.upper);
    }
  }
}

}  // namespace
}  // namespace tovlane::model
