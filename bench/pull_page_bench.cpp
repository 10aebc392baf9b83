// Reading a full pull page (500 items with notes and next actions, a few
// contexts and the preferences) straight into its records, against
// nlohmann::json::parse building a general tree of the same bytes.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

#include "core/sync/pull_page.h"

namespace {

// The fixed part is 24 characters and the padded number 12, so with the terminator the text fills
// the 37 bytes exactly. Any int fits in 12 places; 7 becomes 000000000007.
std::string uuid_of(int n) {
  char text[37];
  std::snprintf(text, sizeof text, "3f1c2a4e-8b7d-4c6f-9a1e-%012d", n);
  return text;
}

// Each kind of record numbers its ids from its own base, 100,000 apart, so 500 items can't make
// them collide. Item 7 refers to context 100002, which the same page carries as Context 2.
std::string full_page() {
  std::string page = R"({"items":[)";
  for (int i = 0; i < 500; ++i) {
    if (i > 0) page += ',';
    // The raw pieces carry the quotes around inserted text, while version and changeSeq are left
    // bare so that they parse as numbers.
    page += R"({"id":")" + uuid_of(i) + R"(","contextId":")" + uuid_of(100000 + i % 5) +
            R"(","title":"Item number )" + std::to_string(i) + R"( with a title of ordinary length",)" +
            R"("description":"A description that runs to a sentence or two, as descriptions do.",)" +
            R"("rank":"U)" + std::to_string(i) + R"(","status":"open","snoozedUntil":null,)" +
            R"("notes":[{"id":")" + uuid_of(200000 + i) + R"(","text":"A note","addedAt":"2025-03-01T08:00:00Z"}],)" +
            R"("actions":[{"id":")" + uuid_of(300000 + i) + R"(","text":"Call back","rank":"V","done":false},)" +
            R"({"id":")" + uuid_of(400000 + i) + R"(","text":"Write up","rank":"W","done":true}],)" +
            R"("completedAt":null,"removed":false,"version":)" + std::to_string(1000 + i) +
            R"(,"changeSeq":)" + std::to_string(5000 + i) + "}";
  }
  page += R"(],"contexts":[)";
  for (int c = 0; c < 5; ++c) {
    if (c > 0) page += ',';
    page += R"({"id":")" + uuid_of(100000 + c) + R"(","name":"Context )" + std::to_string(c) +
            R"(","colour":"blue","schedule":[{"days":[1,2,3,4,5],"start":"09:00","end":"17:30"}],)" +
            R"("nudgeMinutes":null,"removed":false,"version":3,"changeSeq":)" + std::to_string(6000 + c) + "}";
  }
  // The cursor equals the preferences' changeSeq, the highest on the page: items end at 5499 and
  // contexts at 6004.
  page += R"(],"preferences":{"defaultContextName":"Home","defaultContextColour":"orange",)"
          R"("defaultContextNudgeMinutes":null,"nudgeMinutes":15,"nudgeSound":true,"contextSwitch":null,)"
          R"("version":9,"changeSeq":7000},"cursor":7000,"hasMore":true})";
  return page;
}

// Built once and shared, so both benchmarks parse identical bytes. Each fetches it before its
// loop, which keeps the building out of the timing.
const std::string& page_bytes() {
  static const std::string bytes = full_page();
  return bytes;
}

void BM_ReadPullPage(benchmark::State& state) {
  const std::string& bytes = page_bytes();
  for (auto _ : state) {
    auto page = tovlane::sync::read_pull_page(bytes);
    // Checked on every pass, so a read that fails early can't pass for a fast one. ok() comes
    // first because items exist only on success.
    if (!page.ok() || page->items.size() != 500) state.SkipWithError("the page did not read");
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadPullPage)->Unit(benchmark::kMicrosecond);

void BM_ReadPullPageBaselineNlohmann(benchmark::State& state) {
  const std::string& bytes = page_bytes();
  for (auto _ : state) {
    // parse throws on malformed text, so no check is needed here. The tree is also destroyed
    // within the timed loop, as the page is above.
    auto tree = nlohmann::json::parse(bytes);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadPullPageBaselineNlohmann)->Unit(benchmark::kMicrosecond);

}  // namespace
