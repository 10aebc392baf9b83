// A sync killed with SIGKILL at any moment loses no edit and applies none
// twice. A child process (this test executable again) syncs 2,000 queued
// items in lockstep with the test: it reports each step on a pipe and waits
// for leave to go on, so the test kills it exactly before a push goes out,
// once the peer has applied a push whose answer never comes, once the answer
// is in but not yet written, inside the COMMIT of a write, or just after it.
// After each kill the queue must still hold every command the peer has not
// applied; the same session then syncs again from where it stopped.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/base/random.h"
#include "core/store/memory_credential_store.h"
#include "core/store/store.h"
#include "core/store/testing/scratch.h"
#include "core/sync/syncer.h"
#include "core/sync/testing/peer_device.h"
#include "core/sync/testing/queued_items.h"
#include "test_peer/identity_service.h"
#include "test_peer/peer.h"
#include "test_peer/sync_service.h"

extern char** environ;

namespace tovlane {
namespace {

using namespace std::chrono_literals;

constexpr int kQueued = 2000;
constexpr int kKills = 8;
constexpr int kReportFd = 3;   // the child's end of its step reports
constexpr int kControlFd = 4;  // the child's end of the test's leave to go on
constexpr char kEmail[] = "ann@example.com";
constexpr auto kStepTimeout = 60s;
const Timestamp kNow = Timestamp::from_unix(1741006800, 0);

// --- The child ---

// Reports a step and waits for leave to go on. The test may kill the
// process instead; a test that went away ends it. Steps come from two
// threads (a push's answers are written while the next push is out): one
// step at a time, so that each leave goes to the step it answers.
void reach(const std::string& step) {
  static std::mutex one_step;
  const std::lock_guard<std::mutex> hold(one_step);
  const std::string line = step + "\n";
  if (write(kReportFd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(5);
  char go = 0;
  if (read(kControlFd, &go, 1) != 1) _exit(6);
}

// SQLite calls this inside every COMMIT of a write, before it is durable.
bool g_steps_on = false;
int on_commit(void*) {
  if (g_steps_on) reach("commit");
  return 0;
}
int install_commit_hook(sqlite3* db, const char**, const sqlite3_api_routines*) {
  sqlite3_commit_hook(db, on_commit, nullptr);
  return SQLITE_OK;
}

// The client, with a step before each push and pull and after each push's
// answer.
class SteppedServer final : public sync::Server {
 public:
  explicit SteppedServer(const sync::Server& inner) : inner_(inner) {}
  sync::ServerResult<sync::PullPage> pull(std::string_view token, std::int64_t after) const override {
    reach("pull");
    return inner_.pull(token, after);
  }
  sync::ServerResult<std::vector<sync::PushResult>> push(
      std::string_view token, std::span<const model::WireCommand> commands) const override {
    reach("push " + commands.back().id.to_string());
    auto answer = inner_.push(token, commands);
    reach("answer");
    return answer;
  }
  sync::ServerResult<std::unique_ptr<sync::EventStream>> open_stream(std::string_view token) const override {
    return inner_.open_stream(token);
  }
  sync::ServerResult<Unit> request_sign_in_link(std::string_view email) const override {
    return inner_.request_sign_in_link(email);
  }
  sync::ServerResult<model::Tokens> redeem(std::string_view code) const override { return inner_.redeem(code); }
  sync::ServerResult<model::Tokens> refresh(std::string_view token) const override {
    return inner_.refresh(token);
  }
  sync::ServerResult<Unit> revoke(std::string_view token) const override { return inner_.revoke(token); }

 private:
  const sync::Server& inner_;
};

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// Run by the test below in a process of its own; skipped when run directly.
TEST(SyncKillChild, DISABLED_Run) {
  const std::string database = environment("TOVLANE_SYNC_CHILD_DATABASE");
  if (database.empty()) GTEST_SKIP() << "only run by SyncKill tests";
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(install_commit_hook));
  auto list = sync::testing::open_list(
      database, std::make_shared<store::MemoryCredentialStore>(environment("TOVLANE_SYNC_CHILD_SESSION")),
      std::make_shared<ManualClock>(kNow), std::make_shared<SeededRandom>(1));
  ASSERT_TRUE(list);
  sync::Http http = sync::testing::peer_client(environment("TOVLANE_SYNC_CHILD_BASE"),
                                               environment("TOVLANE_SYNC_CHILD_CA"), kStepTimeout);
  SteppedServer server(http);
  Syncer syncer(server, std::make_shared<ManualClock>(kNow), std::make_shared<ManualMonotonicClock>());
  g_steps_on = true;
  auto synced = syncer.sync(*list);
  ASSERT_TRUE(synced.ok()) << synced.error();
  reach("done");
}

// --- The test ---

// The child process and the two pipes of the lockstep.
class SyncChild {
 public:
  SyncChild(const std::vector<std::string>& settings, const std::string& output) {
    int report[2];
    int control[2];
    if (pipe2(report, O_CLOEXEC) != 0 || pipe2(control, O_CLOEXEC) != 0) return;
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
    entries.insert(entries.end(), settings.begin(), settings.end());
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=SyncKillChild.DISABLED_Run";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {program.data(), filter.data(), disabled.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, report[1], kReportFd);
    posix_spawn_file_actions_adddup2(&actions, control[0], kControlFd);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(report[1]);
    close(control[0]);
    reports_ = report[0];
    control_ = control[1];
  }
  ~SyncChild() {
    if (pid_ > 0) kill_now();
    if (reports_ >= 0) close(reports_);
    if (control_ >= 0) close(control_);
  }

  bool started() const { return pid_ > 0; }

  // The next step the child reports; none when it ended or went quiet.
  std::optional<std::string> next_step() {
    for (;;) {
      if (auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string step = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return step;
      }
      pollfd ready{reports_, POLLIN, 0};
      if (poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(kStepTimeout).count())) != 1) return std::nullopt;
      char bytes[256];
      const ssize_t got = read(reports_, bytes, sizeof bytes);
      if (got <= 0) return std::nullopt;
      buffer_.append(bytes, static_cast<std::size_t>(got));
    }
  }
  void go_on() { EXPECT_EQ(write(control_, "g", 1), 1); }

  void kill_now() {
    kill(pid_, SIGKILL);
    exit_status();
  }
  // The child's status once it has ended (it is waited for).
  int exit_status() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int reports_ = -1;
  int control_ = -1;
  std::string buffer_;
};

enum class KillPoint { BeforePush, PeerAppliedAnswerLost, AnswerUnwritten, InsideCommit, AfterCommit };
constexpr KillPoint kKillPoints[] = {KillPoint::BeforePush, KillPoint::PeerAppliedAnswerLost,
                                     KillPoint::AnswerUnwritten, KillPoint::InsideCommit,
                                     KillPoint::AfterCommit};

const char* name_of(KillPoint point) {
  switch (point) {
    case KillPoint::BeforePush: return "before a push";
    case KillPoint::PeerAppliedAnswerLost: return "after the peer applied a push, its answer lost";
    case KillPoint::AnswerUnwritten: return "with a push's answer not yet written";
    case KillPoint::InsideCommit: return "inside a COMMIT";
    case KillPoint::AfterCommit: return "just after a COMMIT";
  }
  return "?";
}

// The step kind a kill point waits for.
std::string step_of(KillPoint point) {
  switch (point) {
    case KillPoint::BeforePush:
    case KillPoint::PeerAppliedAnswerLost: return "push";
    case KillPoint::AnswerUnwritten: return "answer";
    default: return "commit";
  }
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

template <class Done>
bool eventually(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + kStepTimeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class SyncKill : public ::testing::TestWithParam<std::optional<std::uint64_t>> {
 protected:
  void SetUp() override {
    seed_ = GetParam().value_or(std::random_device()());
    std::cout << "seed " << seed_ << "\n";
    RecordProperty("seed", std::to_string(seed_));
    auto started = test_peer::Peer::start(seed_);
    ASSERT_TRUE(started) << started.error();
    peer_ = std::move(started).value();
    auto store = store::Store::open(database_, std::make_shared<store::MemoryCredentialStore>());
    ASSERT_TRUE(store.ok()) << store.error();
    SeededRandom random(seed_);
    auto ids = sync::testing::queue_new_items(*store, kQueued, random, kNow);
    ASSERT_TRUE(ids.ok()) << ids.error();
    for (const Uuid& id : *ids) queued_.push_back(id.to_string());
    session_ = model::Session::serialize(sync::testing::signed_in_session(*peer_, kEmail, kNow));
    sub_ = peer_->identity().account_for_email(kEmail).value();
  }

  std::unique_ptr<SyncChild> start_child() {
    return std::make_unique<SyncChild>(
        std::vector<std::string>{"TOVLANE_SYNC_CHILD_DATABASE=" + database_,
                                 "TOVLANE_SYNC_CHILD_SESSION=" + session_,
                                 "TOVLANE_SYNC_CHILD_BASE=" + peer_->base(),
                                 "TOVLANE_SYNC_CHILD_CA=" + peer_->ca_file().string()},
        output_);
  }

  // Lets the child go on until the step of the kill point has come
  // `ordinal` times, then kills it there. False when the child finished
  // its sync first.
  bool run_until_killed(SyncChild& child, KillPoint point, std::uint64_t ordinal) {
    std::uint64_t seen = 0;
    for (;;) {
      std::optional<std::string> step = child.next_step();
      if (!step) {
        ADD_FAILURE() << "the child stopped without finishing; its output:\n" << read_file(output_);
        return false;
      }
      if (*step == "done") {
        child.go_on();
        return false;
      }
      if (!step->starts_with(step_of(point)) || seen++ < ordinal) {
        child.go_on();
        continue;
      }
      if (point == KillPoint::PeerAppliedAnswerLost) {
        // The peer applies the push but never answers it.
        const std::string last = step->substr(std::string("push ").size());
        const std::size_t before = peer_->sync().times_pushed(sub_, last);
        peer_->faults().queue("POST", "/sync/commands", test_peer::Fault::Silence);
        child.go_on();
        EXPECT_TRUE(eventually([&] { return peer_->sync().times_pushed(sub_, last) > before; }));
      } else if (point == KillPoint::AfterCommit) {
        child.go_on();
        EXPECT_TRUE(child.next_step()) << "no step after the COMMIT";
      }
      child.kill_now();
      return true;
    }
  }

  // Every command is still queued unless the peer applied it, and the peer
  // applied none twice.
  void expect_nothing_lost() {
    std::map<std::string, int> applied;
    for (const std::string& id : peer_->sync().applied_log(sub_)) ++applied[id];
    for (const auto& [id, times] : applied) EXPECT_EQ(times, 1) << "command " << id << " applied twice";
    auto store = store::Store::open(database_, std::make_shared<store::MemoryCredentialStore>());
    ASSERT_TRUE(store.ok()) << store.error();
    auto pending = store->pending_commands();
    ASSERT_TRUE(pending.ok()) << pending.error();
    std::set<std::string> still_queued;
    for (const model::PendingCommand& command : *pending) {
      still_queued.insert(command.id.to_string());
      if (command.applied_version) {
        EXPECT_EQ(applied[command.id.to_string()], 1) << "marked applied, never applied";
      }
    }
    for (const std::string& id : queued_) {
      if (!still_queued.contains(id)) {
        EXPECT_EQ(applied[id], 1) << "command " << id << " lost";
      }
    }
  }

  std::uint64_t seed_ = 0;
  std::unique_ptr<test_peer::Peer> peer_;
  store::testing::ScratchDir dir_;
  std::string database_ = dir_.file("tovlane.db");
  std::string output_ = dir_.file("child.txt");
  std::string session_;
  std::string sub_;
  std::vector<std::string> queued_;
};

TEST_P(SyncKill, AKilledSyncLosesNoEditAndAppliesNoneTwice) {
  SCOPED_TRACE("seed " + std::to_string(seed_));
  SeededRandom plan(seed_);
  for (int run = 0; run < kKills; ++run) {
    const KillPoint point = kKillPoints[plan.below(std::size(kKillPoints))];
    const std::uint64_t ordinal = plan.below(6);
    SCOPED_TRACE("run " + std::to_string(run) + ": killed " + name_of(point) + " #" + std::to_string(ordinal));
    auto child = start_child();
    ASSERT_TRUE(child->started());
    if (!run_until_killed(*child, point, ordinal)) {
      ASSERT_EQ(child->exit_status(), 0) << read_file(output_);
      break;  // the sync finished before the chosen moment
    }
    expect_nothing_lost();
    peer_->faults().clear();
  }

  // The same session once more, left to finish.
  auto child = start_child();
  ASSERT_TRUE(child->started());
  for (std::optional<std::string> step = child->next_step(); step; step = child->next_step()) child->go_on();
  ASSERT_EQ(child->exit_status(), 0) << read_file(output_);
  expect_nothing_lost();
  auto store = store::Store::open(database_, std::make_shared<store::MemoryCredentialStore>());
  ASSERT_TRUE(store.ok());
  EXPECT_EQ(store->pending_commands().value().size(), 0u);
  EXPECT_EQ(store->confirmed_items().value().size(), static_cast<std::size_t>(kQueued));
  EXPECT_EQ(peer_->sync().applied_log(sub_).size(), static_cast<std::size_t>(kQueued));
}

// A fixed seed, and one new each run (logged, and named in every failure).
INSTANTIATE_TEST_SUITE_P(Seeds, SyncKill, ::testing::Values(std::optional<std::uint64_t>(7), std::nullopt),
                         [](const auto& info) {
                           return info.param ? "seed" + std::to_string(*info.param) : std::string("fresh");
                         });

}  // namespace
}  // namespace tovlane
