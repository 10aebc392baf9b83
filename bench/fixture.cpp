/*
 * Generates large list databases from a fixed random seed and hands them out as file paths or
 * opened facades. The first request for a pending count writes that database in one transaction
 * and remembers its path, and later requests return the same path. Benchmarks that edit take a
 * copy, made by the store's backup, so the remembered file keeps its contents. The files named
 * here share one temporary folder, and store errors become exceptions that stop the set-up.
 */
#include "bench/fixture.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/model/change.h"
#include "core/model/pending_command.h"
#include "core/model/rank.h"
#include "core/model/records_json.h"
#include "core/model/schedule_window.h"
#include "core/store/memory_credential_store.h"
#include "core/store/store.h"
#include "core/store/testing/confirmed_rows.h"

namespace tovlane::bench {
namespace {

// Times in the fixture count from this second, and open_facade stops its clock on it, so the data
// doesn't depend on the day of the run.
constexpr std::int64_t kBaseSeconds = 1'740'000'000;
constexpr int kRemovedItems = 5000;
constexpr int kRemovedContexts = 50;
constexpr int kPins = 500;

// Takes the result by value and moves the value out, so types that can't be copied pass through.
// On an error it throws, which lets callers ignore the returned Unit of a write.
template <class T>
T must(Expected<T, model::Error> result) {
  if (!result) throw std::runtime_error("fixture: " + result.error().message());
  return std::move(result).value();
}

// The temporary folder of this process's fixtures, removed when it ends.
class FixtureFolder {
 public:
  FixtureFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tovlane-bench-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the path
    // is stored only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("fixture: mkdtemp failed");
    path_ = pattern;
  }
  ~FixtureFolder() {
    // The error_code form of remove_all reports failure without throwing; an exception leaving a
    // destructor would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The folder is made on first use and destroyed at normal process exit, so a killed process leaves
// it behind.
FixtureFolder& folder() {
  static FixtureFolder instance;
  return instance;
}

std::shared_ptr<store::CredentialStore> no_session() {
  return std::make_shared<store::MemoryCredentialStore>();
}

void insert_item(store::Store& store, const model::Item& item) {
  must(store::testing::insert_confirmed_item(store, item));
}

void insert_context(store::Store& store, const model::Context& context) {
  must(store::testing::insert_confirmed_context(store, context));
}

model::Context make_context(SeededRandom& random, int n, bool removed) {
  model::Context context;
  context.id = Uuid::random(random);
  context.name = "Context " + std::to_string(n);
  context.colour = "sky";
  // The last window's end is earlier in the day than its start, so the schedules include one that
  // crosses midnight.
  context.schedule = {{{1, 2, 3}, "09:00", "12:00"},
                      {{4, 5}, "13:00", "17:30"},
                      {{6}, "22:00", "06:00"}};
  context.removed = removed;
  context.version = n + 1;
  return context;
}

model::Item make_item(SeededRandom& random, int n, const std::string& rank,
                      const std::optional<Uuid>& context, bool removed) {
  model::Item item;
  item.id = Uuid::random(random);
  item.context_id = context;
  item.title = "Item number " + std::to_string(n) + " with a title of ordinary length";
  // Descriptions and completion follow separate cycles: item 9 has only a description, item 10 is
  // only completed, and item 30 is both.
  if (n % 3 == 0) item.description = "Some details about item " + std::to_string(n) + ".";
  item.rank = rank;
  if (n % 10 == 0) {
    item.status = model::Status::Completed;
    item.completed_at = Timestamp::from_unix(kBaseSeconds + n);
  }
  for (int k = 0; k < 2; ++k) {
    item.notes.push_back({Uuid::random(random), "A note of some length, number " + std::to_string(k),
                          Timestamp::from_unix(kBaseSeconds + n * 10 + k)});
  }
  std::optional<std::string> action_rank;
  for (int k = 0; k < 3; ++k) {
    std::optional<std::string_view> lower;
    // The view points into the previous key. That is sound because between returns a new string
    // before the assignment replaces the old one. The first action has no lower bound.
    if (action_rank) lower = *action_rank;
    action_rank = rank::between(lower, std::nullopt, random);
    item.actions.push_back({Uuid::random(random), "Next step " + std::to_string(k), *action_rank,
                            k == 0});
  }
  item.removed = removed;
  item.version = n + 1;
  return item;
}

// A mix of the edits the facade records, aimed at live items.
model::Change pending_change(SeededRandom& random, int n) {
  switch (n % 6) {
    case 0: return model::RetitleItem{"Retitled item " + std::to_string(n)};
    case 1: return model::DescribeItem{"New details " + std::to_string(n)};
    // At least an hour after the clock that open_facade sets, so these snoozes are still running
    // when the list is read.
    case 2: return model::SnoozeItem{Timestamp::from_unix(kBaseSeconds + 3600 + n)};
    case 3: return model::ReprioritiseItem{rank::between(std::nullopt, std::nullopt, random)};
    case 4: return model::AddNote{Uuid::random(random), "Pending note " + std::to_string(n),
                                  Timestamp::from_unix(kBaseSeconds + n)};
    default: return model::UnsnoozeItem{};
  }
}

void write_fixture(const std::string& path, int pending) {
  store::Store store = must(store::Store::open(path, no_session()));
  // Ids and ranks all come from this one generator, so adding, dropping or reordering a draw
  // changes every value drawn after it.
  SeededRandom random(2025);
  must(store.in_transaction([&](store::Store& s) -> Expected<Unit, model::Error> {
    std::vector<Uuid> live_contexts;
    for (int n = 0; n < kLiveContexts + kRemovedContexts; ++n) {
      const model::Context context = make_context(random, n, n >= kLiveContexts);
      if (!context.removed) live_contexts.push_back(context.id);
      insert_context(s, context);
    }
    // One rank sequence, as 5,000 items added one after another at the
    // bottom would get; the removed items take the same keys.
    std::vector<std::string> ranks;
    std::optional<std::string> last;
    for (int n = 0; n < kLiveItems; ++n) {
      std::optional<std::string_view> lower;
      if (last) lower = *last;
      last = rank::between(lower, std::nullopt, random);
      ranks.push_back(*last);
    }
    std::vector<Uuid> live_items;
    for (int n = 0; n < kLiveItems + kRemovedItems; ++n) {
      const bool removed = n >= kLiveItems;
      // Spread over the default context and the live contexts.
      std::optional<Uuid> context;
      // The slot runs from 0 to 50. Slot 0 leaves the item without a context, and slot 50 takes
      // live_contexts[49], the last one; item 51 starts again at 0.
      const int slot = n % (kLiveContexts + 1);
      if (slot > 0) context = live_contexts[static_cast<std::size_t>(slot - 1)];
      const model::Item item =
          make_item(random, n, ranks[static_cast<std::size_t>(n % kLiveItems)], context, removed);
      if (!removed) live_items.push_back(item.id);
      insert_item(s, item);
    }
    for (int n = 0; n < kPins; ++n) {
      // Steps of 7 give 500 different items, the last at index 3493. Raising kPins above 715 would
      // run past the 5,000 live items.
      TOVLANE_TRY(s.set_pinned(live_items[static_cast<std::size_t>(n * 7)], true));
    }
    for (int n = 0; n < pending; ++n) {
      model::PendingCommand command;
      command.id = Uuid::random(random);
      // 13 shares no factor with 5,000, so the first 5,000 commands hit different items. With
      // 20,000 each item gets four: item 0 is hit at n = 0, 5000, 10000 and 15000, which retitle,
      // snooze, add a note and retitle again.
      command.target =
          model::CommandTarget::item(live_items[static_cast<std::size_t>((n * 13) % kLiveItems)]);
      command.change = pending_change(random, n);
      command.queued_at = Timestamp::from_unix(kBaseSeconds + n, 123'000'000);
      TOVLANE_TRY(s.insert_pending(command));
    }
    return Unit{};
  }));
}

}  // namespace

// The first call for a count does the whole build, so make it before timing starts. The returned
// reference stays valid because map insertions don't move existing entries, and a build that
// throws is not remembered.
const std::string& fixture_database(int pending) {
  static std::map<int, std::string> built;
  auto found = built.find(pending);
  if (found != built.end()) return found->second;
  const std::string path = folder().file("fixture-" + std::to_string(pending) + ".db");
  write_fixture(path, pending);
  return built.emplace(pending, path).first->second;
}

namespace {

// The store's own backup writes one self-contained file (no WAL beside it).
void copy_database(const std::string& source, const std::string& path) {
  store::Store store = must(store::Store::open(source, no_session()));
  must(store.back_up(path));
}

}  // namespace

void copy_fixture_to(int pending, const std::string& path) { copy_database(fixture_database(pending), path); }

std::string copy_of_fixture(int pending) { return copy_of_database(fixture_database(pending)); }

std::string copy_of_database(const std::string& source) {
  static int copies = 0;
  // The counter gives each copy its own name, so repeated benchmark runs never share a file.
  const std::string path = folder().file("copy-" + std::to_string(++copies) + ".db");
  copy_database(source, path);
  return path;
}

std::string new_database_path() {
  static int made = 0;
  return folder().file("new-" + std::to_string(++made) + ".db");
}

// The seed differs from the fixture's 2025, which would draw ids already in the database. Each
// call restarts the sequence, so two facades over one database would draw the same ids.
Tovlane open_facade(const std::string& path) {
  return Tovlane::with_store(must(store::Store::open(path, no_session())),
                             std::make_shared<ManualClock>(Timestamp::from_unix(kBaseSeconds)),
                             std::make_shared<SeededRandom>(99));
}

// Call it inside the benchmark loop, since PauseTiming needs a running timer.
void make_cold(benchmark::State& state, Tovlane& list) {
  state.PauseTiming();
  must(list.store().set_usage(model::Usage{}));
  state.ResumeTiming();
}

}  // namespace tovlane::bench
