// One edit as a page makes it: `add_item` and then the `snapshot` that every
// page asks for on "items-changed", both through the host's command table on
// the in-memory platform (the list-change form with its nudge refresh and
// event, the reply written as text). BM_EditRoundTrip answers from the state
// the list keeps, as the app does between syncs; BM_EditRoundTripCold builds
// that state again for every edit, as the first edit after a sync does.
// Compare with BM_ReadRowsBaseline of the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "bench/fixture.h"
#include "desktop/app/commands.h"
#include "desktop/framework/memory/memory_status_bar.h"
#include "desktop/framework/memory/dropped_events.h"
#include "desktop/framework/memory/memory_window_system.h"
#include "desktop/framework/queued_main_thread.h"
#include "desktop/panel/nudges.h"
#include "desktop/state/lists.h"

namespace {

using namespace tovlane;
using namespace tovlane::desktop;

// The host around the fixture's list, as start-up leaves it for the pages.
struct Host {
  explicit Host(const std::string& database) {
    Tovlane facade = bench::open_facade(database);
    // The fixture holds exactly the items the list allows: make room for one.
    auto drop = facade.store().prepare(
        "DELETE FROM confirmed_items WHERE rowid = (SELECT max(rowid) FROM confirmed_items WHERE removed = 0)");
    if (!drop || !drop->run()) throw std::runtime_error("BM_EditRoundTrip: setup failed");
    lists = std::make_shared<Lists>(Lists{std::make_shared<PoisonableMutex<ListFacade>>(std::move(facade))});
    manage_status_bar(app, std::make_shared<MemoryStatusBar>(main_thread));
    auto nudges = nudge::submenu(app, std::make_shared<MemorySoundPlayer>(), std::make_shared<SeededRandom>(1));
    if (!nudges) throw std::runtime_error("BM_EditRoundTrip: " + nudges.error());
    app.state().manage(nudges->nudges);
    app.state().manage(lists);
  }

  // A page call; the text of its answer (main-thread commands answer at once).
  std::string invoke(const std::string& name, const std::string& args_text) {
    std::string answer;
    bool ok = false;
    Call call{name, nlohmann::json::parse(args_text), "main",
              Reply([&](bool good, std::string json) {
                ok = good;
                answer = std::move(json);
              }),
              args_text};
    table.invoke(app, call);
    if (!ok) throw std::runtime_error("BM_EditRoundTrip: " + name + " failed: " + answer);
    return answer;
  }

  // Puts the list back as it was before the add, straight in the database,
  // so that the next read builds the list again.
  void undo_add_behind_the_list(const std::string& id_json) {
    auto list = lists->list->lock();
    auto statement = (*list)->store().prepare("DELETE FROM pending_commands WHERE seq = (SELECT max(seq) FROM pending_commands)");
    if (!statement || !statement->run()) throw std::runtime_error("BM_EditRoundTrip: undo failed");
    if (!(*list)->unpin(id_of(id_json))) throw std::runtime_error("BM_EditRoundTrip: unpin failed");
  }

  // Removes the new item through the list, which keeps its state (removed
  // items do not count towards the limit).
  void remove_added(const std::string& id_json) {
    auto list = lists->list->lock();
    if (!(*list)->remove(id_of(id_json))) throw std::runtime_error("BM_EditRoundTrip: remove failed");
  }

  static Uuid id_of(const std::string& id_json) {
    auto id = Uuid::parse(nlohmann::json::parse(id_json).get<std::string>());
    if (!id) throw std::runtime_error("BM_EditRoundTrip: not an id");
    return *id;
  }

  QueuedMainThread main_thread;
  WorkerPool workers{1};
  DroppedEvents events;
  MemoryWindowSystem windows;
  App app{App::Parts{main_thread, workers, events, windows,
                     [](const char*) -> std::optional<std::string> { return std::nullopt; }, "bench.tovlane"}};
  std::shared_ptr<Lists> lists;
  CommandTable table = build_command_table();
};

void edit_round_trip(benchmark::State& state, bool cold) {
  Host host(bench::copy_of_fixture(static_cast<int>(state.range(0))));
  // The pages' first snapshot, before the clock starts.
  host.invoke("snapshot", "{}");
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string id = host.invoke("add_item", R"({"title":"A new item from the benchmark","description":null})");
    const std::string snapshot = host.invoke("snapshot", "{}");
    bytes = snapshot.size();
    state.PauseTiming();
    if (cold) {
      host.undo_add_behind_the_list(id);
    } else {
      host.remove_added(id);
    }
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_EditRoundTrip(benchmark::State& state) { edit_round_trip(state, false); }
void BM_EditRoundTripCold(benchmark::State& state) { edit_round_trip(state, true); }

BENCHMARK(BM_EditRoundTrip)->Arg(0)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditRoundTripCold)->Arg(0)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
