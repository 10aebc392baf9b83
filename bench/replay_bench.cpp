// Replay of a long queue of pending item changes onto a large confirmed list:
// the cost of each build of the visible state (at start-up and after a
// sync).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/random.h"
#include "core/base/uuid.h"
#include "core/model/change.h"
#include "core/model/rank.h"
#include "core/model/replay.h"

namespace {

using tovlane::SeededRandom;
using tovlane::Timestamp;
using tovlane::Uuid;
using namespace tovlane::model;

struct Fixture {
  std::unordered_map<Uuid, Item> confirmed;
  std::vector<std::pair<Uuid, Change>> pending;  // target item, change
};

std::string random_rank(SeededRandom& random) {
  return tovlane::rank::between(std::nullopt, std::nullopt, random);
}

// A mix of the item changes the facade records; `action_ids` are the next
// actions already added to the target item.
Change random_change(SeededRandom& random, std::vector<Uuid>& action_ids) {
  const Timestamp when =
      Timestamp::from_unix(1'740'000'000 + static_cast<std::int64_t>(random.below(86400)));
  switch (random.below(10)) {
    case 0: return RetitleItem{"Retitled " + std::to_string(random.below(1000))};
    case 1: return DescribeItem{std::string("A longer description of the item")};
    case 2: return ReprioritiseItem{random_rank(random)};
    case 3: return CompleteItem{};
    case 4: return ReopenItem{};
    case 5: return SnoozeItem{when};
    case 6: return AddNote{Uuid::random(random), "A note", when};
    case 7: {
      const Uuid id = Uuid::random(random);
      action_ids.push_back(id);
      return AddAction{id, "Next step", random_rank(random)};
    }
    case 8:
      if (!action_ids.empty()) return CompleteAction{action_ids[random.below(action_ids.size())]};
      return UnsnoozeItem{};
    default:
      if (!action_ids.empty()) {
        return MoveAction{action_ids[random.below(action_ids.size())], random_rank(random)};
      }
      return UnsnoozeItem{};
  }
}

Fixture make_fixture(std::size_t items, std::size_t changes) {
  SeededRandom random(20250301);
  Fixture fixture;
  std::vector<Uuid> ids;
  for (std::size_t i = 0; i < items; ++i) {
    Item item;
    item.id = Uuid::random(random);
    item.title = "Item " + std::to_string(i);
    item.rank = random_rank(random);
    item.version = static_cast<std::int64_t>(i + 1);
    ids.push_back(item.id);
    fixture.confirmed.emplace(item.id, std::move(item));
  }
  std::unordered_map<Uuid, std::vector<Uuid>> action_ids;  // by item
  for (std::size_t i = 0; i < changes; ++i) {
    if (random.below(20) == 0) {  // one change in twenty adds an item
      const Uuid id = Uuid::random(random);
      ids.push_back(id);
      fixture.pending.emplace_back(
          id, AddItem{"New item", std::nullopt, random_rank(random), std::nullopt});
      continue;
    }
    const Uuid target = ids[random.below(ids.size())];
    fixture.pending.emplace_back(target, random_change(random, action_ids[target]));
  }
  return fixture;
}

void BM_Replay20000On10000(benchmark::State& state) {
  const Fixture fixture = make_fixture(10000, 20000);
  for (auto _ : state) {
    std::unordered_map<Uuid, Item> items = fixture.confirmed;  // the visible state starts as a copy
    for (const auto& [target, change] : fixture.pending) {
      const auto found = items.find(target);
      std::optional<Item> existing;
      if (found != items.end()) existing = std::move(found->second);
      std::optional<Item> next = replay_item(std::move(existing), target, change);
      if (next) {
        items.insert_or_assign(target, std::move(*next));
      } else if (found != items.end()) {
        items.erase(found);
      }
    }
    benchmark::DoNotOptimize(items);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fixture.pending.size()));
}
BENCHMARK(BM_Replay20000On10000)->Unit(benchmark::kMillisecond);

// The copy of the confirmed list alone, to read the replay's own share.
void BM_CopyConfirmed10000(benchmark::State& state) {
  const Fixture fixture = make_fixture(10000, 0);
  for (auto _ : state) {
    std::unordered_map<Uuid, Item> items = fixture.confirmed;
    benchmark::DoNotOptimize(items);
  }
}
BENCHMARK(BM_CopyConfirmed10000)->Unit(benchmark::kMillisecond);

}  // namespace
