// The cost of building the visible state through the facade, against a
// baseline that only reads the same rows and parses their JSON columns, and
// the cost of one add_new on top of it, each once cold (the state built
// from the database, as at start-up or after a sync) and once with the
// state the facade kept. The argument is the number of pending commands.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "bench/fixture.h"
#include "core/base/json_parser.h"

namespace {

using tovlane::bench::copy_of_fixture;
using tovlane::bench::fixture_database;
using tovlane::bench::open_facade;

class RawReader {
 public:
  explicit RawReader(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      throw std::runtime_error("cannot open the fixture");
    }
  }
  ~RawReader() { sqlite3_close_v2(db_); }

  // Every column read as text; the columns named in `json_columns` parsed.
  std::size_t read(const char* sql, const std::vector<int>& json_columns) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(db_));
    }
    std::size_t rows = 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      for (int c = 0; c < columns; ++c) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
        std::string value = text ? text : "";
        benchmark::DoNotOptimize(value);
      }
      for (int c : json_columns) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
        auto parsed = tovlane::json::parse(text ? text : "null");
        benchmark::DoNotOptimize(parsed);
      }
      ++rows;
    }
    sqlite3_finalize(statement);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

void BM_ReadRowsBaseline(benchmark::State& state) {
  RawReader reader(fixture_database(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    std::size_t rows = 0;
    rows += reader.read(
        "SELECT id, context_id, title, description, rank, status, snoozed_until, notes, removed, "
        "version, actions, completed_at FROM confirmed_items",
        {7, 10});
    rows += reader.read(
        "SELECT id, name, colour, schedule, nudge_minutes, removed, version FROM "
        "confirmed_contexts",
        {3});
    rows += reader.read("SELECT preferences FROM confirmed_preferences WHERE id = 1", {0});
    rows += reader.read(
        "SELECT id, target_kind, target_id, change, applied_version, queued_at "
        "FROM pending_commands ORDER BY seq",
        {3});
    benchmark::DoNotOptimize(rows);
  }
}

// The cold build; the nudge interval is read so that no copy of the state
// is counted.
void BM_Visible(benchmark::State& state) {
  tovlane::Tovlane list = open_facade(copy_of_fixture(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    tovlane::bench::make_cold(state, list);
    auto minutes = list.nudge_minutes(std::nullopt);
    if (!minutes) {
      state.SkipWithError(minutes.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(*minutes);
  }
}

// A copy of the kept state, as visible() gives it. The counter is the heap
// the kept state takes.
void BM_VisibleKept(benchmark::State& state) {
  tovlane::Tovlane list = open_facade(fixture_database(static_cast<int>(state.range(0))));
  const std::size_t heap_before = mallinfo2().uordblks;
  if (!list.nudge_minutes(std::nullopt)) throw std::runtime_error("BM_VisibleKept: build failed");
  const std::size_t kept_bytes = mallinfo2().uordblks - heap_before;
  for (auto _ : state) {
    auto visible = list.visible();
    if (!visible) {
      state.SkipWithError(visible.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(visible->items.size());
  }
  state.counters["kept_MB"] = static_cast<double>(kept_bytes) / (1024.0 * 1024.0);
}

void run_sql(tovlane::Tovlane& list, const char* sql) {
  auto statement = list.store().prepare(sql);
  if (!statement || !statement->run()) throw std::runtime_error("setup failed");
}

// A copy of the fixture ready for adds: the fixture holds exactly the 5,000
// items the list allows, so one confirmed item is dropped; new items are
// added at the bottom and pinned (the change and its pin in one
// transaction).
tovlane::Tovlane open_for_adds(int pending) {
  tovlane::Tovlane list = open_facade(copy_of_fixture(pending));
  run_sql(list, "DELETE FROM confirmed_items WHERE rowid = (SELECT max(rowid) FROM confirmed_items "
                "WHERE removed = 0)");
  if (!list.store().set_new_items({tovlane::model::Placement::Bottom, true})) {
    throw std::runtime_error("setting failed");
  }
  return list;
}

// One add_new. Cold: after each add the new command and pin are deleted
// again straight in the database, off the clock, so every iteration sees one
// state and builds it. Kept: each new item is removed again through the
// facade, off the clock, which keeps the state (removed items do not count
// towards the limit).
void add_new(benchmark::State& state, bool cold) {
  tovlane::Tovlane list = open_for_adds(static_cast<int>(state.range(0)));
  if (!list.nudge_minutes(std::nullopt)) throw std::runtime_error("add_new: build failed");
  for (auto _ : state) {
    auto id = list.add_new("A new item from the benchmark", std::nullopt, std::nullopt);
    if (!id) {
      state.SkipWithError(id.error().message().c_str());
      return;
    }
    state.PauseTiming();
    if (cold) {
      run_sql(list, "DELETE FROM pending_commands WHERE seq = (SELECT max(seq) FROM pending_commands)");
      if (!list.unpin(*id)) throw std::runtime_error("add_new: unpin failed");
    } else if (!list.remove(*id)) {
      throw std::runtime_error("add_new: remove failed");
    }
    state.ResumeTiming();
  }
  state.counters["rebuilds"] = static_cast<double>(list.rebuilds());
}

void BM_AddNew(benchmark::State& state) { add_new(state, true); }
void BM_AddNewKept(benchmark::State& state) { add_new(state, false); }

// Side by side for each queue length: baseline, visible state, one add.
#define TOVLANE_SIDE_BY_SIDE(pending)                                                   \
  BENCHMARK(BM_ReadRowsBaseline)->Arg(pending)->Unit(benchmark::kMillisecond);         \
  BENCHMARK(BM_Visible)->Arg(pending)->Unit(benchmark::kMillisecond);                  \
  BENCHMARK(BM_VisibleKept)->Arg(pending)->Unit(benchmark::kMillisecond);              \
  BENCHMARK(BM_AddNew)->Arg(pending)->Unit(benchmark::kMillisecond);                   \
  BENCHMARK(BM_AddNewKept)->Arg(pending)->Unit(benchmark::kMillisecond)
TOVLANE_SIDE_BY_SIDE(0);
TOVLANE_SIDE_BY_SIDE(1000);
TOVLANE_SIDE_BY_SIDE(20000);

}  // namespace
