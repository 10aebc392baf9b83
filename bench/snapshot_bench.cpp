// The panel's snapshot (built and written as the `snapshot` command's reply
// text) and the Markdown export, on the shared large-list fixture. Compare
// BM_Snapshot with BM_ReadRowsBaseline of the same run: the snapshot reads
// the same rows once and adds the replay, the ordering and the writing.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/fixture.h"
#include "core/list/local_zone.h"
#include "core/model/views.h"

namespace {

using tovlane::bench::fixture_database;
using tovlane::bench::open_facade;

// Half an hour after the fixture's base time: some pending snoozes still run.
const tovlane::Timestamp kNow = tovlane::Timestamp::from_unix(1'740'000'000 + 1800);

void BM_Snapshot(benchmark::State& state) {
  tovlane::Tovlane list = open_facade(fixture_database(static_cast<int>(state.range(0))));
  const tovlane::SystemLocalZone zone;
  std::size_t bytes = 0;
  for (auto _ : state) {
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

void BM_ExportMarkdown(benchmark::State& state) {
  tovlane::Tovlane list = open_facade(fixture_database(static_cast<int>(state.range(0))));
  const tovlane::SystemLocalZone zone;
  std::size_t bytes = 0;
  for (auto _ : state) {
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

BENCHMARK(BM_Snapshot)->Arg(0)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportMarkdown)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
