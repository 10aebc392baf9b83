// Crash safety with a real process: a writer is killed at random moments and
// every write it saw succeed must still be there, in order.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>

#include "core/base/random.h"
#include "core/store/memory_credential_store.h"
#include "core/store/store.h"
#include "core/store/testing/scratch.h"

namespace tovlane::store {
namespace {

using testing::RawDatabase;
using testing::ScratchDir;

std::string command_id(std::uint32_t run, std::uint32_t index) {
  return "run" + std::to_string(run) + "-" + std::to_string(index);
}

// The child: appends pending rows through the store's transactions and
// reports each index on the pipe once its transaction has returned.
[[noreturn]] void write_until_killed(const std::string& path, std::uint32_t run, int report) {
  auto store = Store::open(path, std::make_shared<MemoryCredentialStore>());
  if (!store) _exit(2);
  for (std::uint32_t index = 0;; ++index) {
    auto written = store->in_transaction([&](Store& inner) -> Expected<Unit, model::Error> {
      auto statement = inner.prepare(
          "INSERT INTO pending_commands (id, target_kind, target_id, change, queued_at) "
          "VALUES (?1, 'item', ?2, '{}', NULL)");
      if (!statement) return fail(std::move(statement).error());
      TOVLANE_TRY(statement->bind_text(1, command_id(run, index)));
      TOVLANE_TRY(statement->bind_text(2, "00000000-0000-0000-0000-000000000000"));
      return statement->run();
    });
    if (!written) _exit(3);
    if (write(report, &index, sizeof index) != sizeof index) _exit(4);
  }
}

TEST(StoreCrash, EveryReportedWriteSurvivesSigkill) {
  const std::uint64_t seed = std::random_device()();
  RecordProperty("seed", std::to_string(seed));
  std::cout << "seed " << seed << "\n";
  SeededRandom random(seed);

  ScratchDir dir;
  const std::string path = dir.file("tovlane.db");
  std::vector<std::string> reported;
  constexpr std::uint32_t kRuns = 20;
  // A loaded machine may start the writer so slowly that 20 kills all come
  // before its first write: it then goes on until one write was reported.
  constexpr std::uint32_t kMostRuns = 200;
  std::uint32_t run = 0;
  for (; run < kRuns || (reported.empty() && run < kMostRuns); ++run) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipe_ends[0]);
      write_until_killed(path, run, pipe_ends[1]);
    }
    close(pipe_ends[1]);
    // Anywhere from during the open to well into the writes.
    std::this_thread::sleep_for(std::chrono::microseconds(random.below(60'000)));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "run " << run << ": the writer stopped by itself, status "
                                     << status;
    std::uint32_t index = 0;
    while (read(pipe_ends[0], &index, sizeof index) == sizeof index) {
      reported.push_back(command_id(run, index));
    }
    close(pipe_ends[0]);

    auto reopened = Store::open(path, std::make_shared<MemoryCredentialStore>());
    ASSERT_TRUE(reopened.ok()) << "run " << run << ": " << reopened.error().message();
  }

  RawDatabase db(path);
  std::cout << reported.size() << " writes reported over " << run << " kills\n";
  EXPECT_EQ(db.value("PRAGMA integrity_check"), "ok");
  const auto stored = db.rows("SELECT id FROM pending_commands ORDER BY seq");
  // Every reported row is there, in the order written; at most the one row
  // per run whose report the kill cut off is there unreported.
  std::size_t next = 0;
  for (const auto& id : stored) {
    if (next < reported.size() && id == reported[next]) ++next;
  }
  EXPECT_EQ(next, reported.size()) << "missing or out of order: "
                                   << (next < reported.size() ? reported[next] : "");
  EXPECT_LE(stored.size(), reported.size() + run);
  EXPECT_GT(reported.size(), 0u) << "no write finished before a kill; the test proved nothing";
}

}  // namespace
}  // namespace tovlane::store
