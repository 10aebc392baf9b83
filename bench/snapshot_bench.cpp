// The panel's snapshot (built and written as the `snapshot` command's reply
// text) and the Markdown export, on the shared large-list fixture, each cold
// (the visible state built first, as for the first snapshot after opening or
// after a sync) and on the state the facade kept. Compare with
// BM_ReadRowsBaseline of the same run: the cold snapshot reads the same rows
// once and adds the replay, the ordering and the writing.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench/fixture.h"
#include "core/list/local_zone.h"
#include "core/model/views.h"

namespace {

using tovlane::bench::copy_of_fixture;
using tovlane::bench::open_facade;

// Half an hour after the fixture's base time: some pending snoozes still run.
const tovlane::Timestamp kNow = tovlane::Timestamp::from_unix(1'740'000'000 + 1800);

void snapshot(benchmark::State& state, bool cold) {
  tovlane::Tovlane list = open_facade(copy_of_fixture(static_cast<int>(state.range(0))));
  const tovlane::SystemLocalZone zone;
  // The kept state is built before the clock starts.
  if (!cold && !list.snapshot(kNow, zone)) throw std::runtime_error("first read failed");
  std::size_t bytes = 0;
  for (auto _ : state) {
    if (cold) tovlane::bench::make_cold(state, list);
    auto snapshot = list.snapshot(kNow, zone);
    if (!snapshot) {
      state.SkipWithError(snapshot.error().message().c_str());
      return;
    }
    const std::string text = tovlane::model::serialize(*snapshot);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void export_markdown(benchmark::State& state, bool cold) {
  tovlane::Tovlane list = open_facade(copy_of_fixture(static_cast<int>(state.range(0))));
  const tovlane::SystemLocalZone zone;
  // The kept state is built before the clock starts.
  if (!cold && !list.export_markdown(zone)) throw std::runtime_error("first read failed");
  std::size_t bytes = 0;
  for (auto _ : state) {
    if (cold) tovlane::bench::make_cold(state, list);
    auto text = list.export_markdown(zone);
    if (!text) {
      state.SkipWithError(text.error().message().c_str());
      return;
    }
    bytes = text->size();
    benchmark::DoNotOptimize(text->data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Snapshot(benchmark::State& state) { snapshot(state, true); }
// Nothing changed since the last snapshot.
void BM_SnapshotKept(benchmark::State& state) { snapshot(state, false); }
void BM_ExportMarkdown(benchmark::State& state) { export_markdown(state, true); }
void BM_ExportMarkdownKept(benchmark::State& state) { export_markdown(state, false); }

BENCHMARK(BM_Snapshot)->Arg(0)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapshotKept)->Arg(0)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportMarkdown)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportMarkdownKept)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
