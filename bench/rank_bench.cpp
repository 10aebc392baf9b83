// Rank keys under the most common placement: new items added one after
// another at the bottom of a list, each after the last key.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "core/base/random.h"
#include "core/model/rank.h"

namespace {

constexpr int kAppends = 5000;

void BM_RankAppend5000(benchmark::State& state) {
  tovlane::SeededRandom random(5000);
  std::size_t longest = 0;
  for (auto _ : state) {
    std::optional<std::string> last;
    for (int i = 0; i < kAppends; ++i) {
      last = tovlane::rank::between(last, std::nullopt, random);
      longest = std::max(longest, last->size());
    }
    benchmark::DoNotOptimize(last);
  }
  state.counters["longest_key"] = static_cast<double>(longest);
  state.counters["appends"] = kAppends;
}
BENCHMARK(BM_RankAppend5000)->Unit(benchmark::kMillisecond);

}  // namespace
