// Deep links and the client's threads: which threads start, in which order,
// and what each one does.
#include "desktop/account/start.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <mutex>

#include "desktop/commands/testing/stub_account_client.h"
#include "desktop/framework/testing/memory_app.h"

namespace tovlane::desktop::account {
namespace {

using Calls = std::vector<std::string>;

// Checks that a sign-in finds the settings window already shown.
class RecordingClient final : public testing::StubAccountClient {
 public:
  explicit RecordingClient(App& app) : app_(app) {}
  bool sign_in_from_link(const std::string& link) override {
    record((app_.windows().has_window("settings") ? "settings, then " : "") + link);
    return true;
  }

 private:
  App& app_;
};

class AccountStartTest : public ::testing::Test {
 protected:
  AccountStartTest() { memory.app.state().manage<AccountClient>(client); }

  // Keeps each thread's body, in the order started, to run it when asked.
  StartThread recorder() {
    return [this](std::function<void()> body) { threads.push_back(std::move(body)); };
  }
  // Runs the bodies started so far, one after the other, and forgets them.
  Calls run_threads() {
    const std::size_t before = client->thread_calls().size();
    for (auto& body : std::exchange(threads, {})) body();
    Calls calls = client->thread_calls();
    return Calls(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end());
  }

  testing::MemoryApp memory;
  std::shared_ptr<RecordingClient> client = std::make_shared<RecordingClient>(memory.app);
  std::vector<std::function<void()>> threads;
};

constexpr const char* kLinkA = "tovlane://auth/callback?token=a";
constexpr const char* kLinkB = "tovlane://auth/callback?token=b";

TEST_F(AccountStartTest, EverySignInLinkGetsItsOwnThreadInOrderAndOtherUrlsNone) {
  LinkThreads link_threads(recorder());
  open_urls(memory.app, {kLinkA, "https://example.com/", kLinkB}, link_threads);
  ASSERT_EQ(threads.size(), 2u);
  EXPECT_EQ(run_threads(), (Calls{std::string("settings, then ") + kLinkA, std::string("settings, then ") + kLinkB}));
  EXPECT_EQ(memory.windows.window("settings")->created, 1);
}

// Eight sign-ins run at once; later links wait (32 at most) and each starts
// when a place frees. A link already running or waiting is not taken twice,
// and only a link past the queue is dropped, said in one line.
TEST_F(AccountStartTest, LinksBeyondTheEightRunningWaitInABoundedQueueAndOnlyTheRestAreDropped) {
  LinkThreads link_threads(recorder());
  auto link = [](int i) { return "tovlane://auth/callback?token=" + std::to_string(i); };
  std::vector<std::string> delivery;
  for (int i = 0; i < 42; ++i) delivery.push_back(link(i));
  delivery.push_back(link(3));   // running
  delivery.push_back(link(10));  // waiting
  ::testing::internal::CaptureStderr();
  open_urls(memory.app, delivery, link_threads);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "2 sign-in links were dropped: at most 8 sign-ins run at once and 32 wait\n");
  EXPECT_EQ(threads.size(), 8u);

  // While the queue is full, a later link finds no room either.
  ::testing::internal::CaptureStderr();
  open_urls(memory.app, {kLinkA}, link_threads);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "1 sign-in link was dropped: at most 8 sign-ins run at once and 32 wait\n");
  // A place that frees takes the oldest waiting link: here the first
  // thread's, as the threads run one after the other.
  Calls signed_in{"settings, then " + link(0)};
  for (int i = 8; i < 40; ++i) signed_in.push_back("settings, then " + link(i));
  for (int i = 1; i < 8; ++i) signed_in.push_back("settings, then " + link(i));
  EXPECT_EQ(run_threads(), signed_in);

  // Once they have ended, links sign in again, those seen before included.
  open_urls(memory.app, {kLinkB, link(0)}, link_threads);
  EXPECT_EQ(run_threads(), (Calls{std::string("settings, then ") + kLinkB, "settings, then " + link(0)}));
}

// A thread limit does not bind root: the starter fails as std::thread does
// when no thread can be made.
TEST_F(AccountStartTest, ALinkWhoseThreadCannotStartIsDroppedInOneLineAndTheOthersGoOn) {
  int starts = 0;
  LinkThreads link_threads(
      [&](std::function<void()> body) {
        if (++starts == 2) throw std::system_error(EAGAIN, std::generic_category(), "thread");
        threads.push_back(std::move(body));
      },
      2);
  constexpr const char* kLinkC = "tovlane://auth/callback?token=c";
  ::testing::internal::CaptureStderr();
  open_urls(memory.app, {kLinkA, kLinkB, kLinkC}, link_threads);
  // The failed thread's place went back: the third link still had room. The
  // line never quotes the link, which carries a code.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "a sign-in link was dropped: its thread could not start (thread: Resource temporarily unavailable)\n");
  EXPECT_EQ(run_threads(), (Calls{std::string("settings, then ") + kLinkA, std::string("settings, then ") + kLinkC}));
}

TEST_F(AccountStartTest, LinksThatOpenedTheAppComeFirstThenTheSyncAndTheStreamThreads) {
  DeepLinks links(std::vector<std::string>{"TOVLANE://auth/callback?token=a", "https://example.com/", kLinkB});
  start(memory.app, links, recorder());
  EXPECT_EQ(run_threads(),
            (Calls{std::string("settings, then ") + kLinkA, std::string("settings, then ") + kLinkB, "syncs", "stream"}));
}

TEST_F(AccountStartTest, LaterDeliveriesAreReadWholeOrNotAtAll) {
  DeepLinks links(std::vector<std::string>{kLinkA, "not a url"});
  start(memory.app, links, recorder());
  EXPECT_EQ(run_threads(), (Calls{"syncs", "stream"}));

  links.deliver({"TOVLANE://auth/callback?token=x", "mailto:a@example.org", kLinkB});
  EXPECT_EQ(run_threads(), (Calls{"settings, then tovlane://auth/callback?token=x", std::string("settings, then ") + kLinkB}));

  links.deliver({kLinkA, "http://[::1", kLinkB});
  links.deliver({"https://example.com/", "tovlane://auth/other?token=y"});
  EXPECT_TRUE(threads.empty());
}

TEST_F(AccountStartTest, WithoutLinksNoSettingsWindowOpens) {
  DeepLinks links(std::nullopt);
  start(memory.app, links, recorder());
  links.deliver({"https://example.com/"});
  EXPECT_EQ(run_threads(), (Calls{"syncs", "stream"}));
  EXPECT_FALSE(memory.windows.has_window("settings"));
}

TEST_F(AccountStartTest, TheRealThreadsRunSideBySide) {
  LinkThreads link_threads(start_detached);
  open_urls(memory.app, {kLinkA, kLinkB}, link_threads);
  ASSERT_TRUE(memory.drain_until([&] { return client->thread_calls().size() == 2; }));
  Calls calls = client->thread_calls();
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, (Calls{std::string("settings, then ") + kLinkA, std::string("settings, then ") + kLinkB}));
}

}  // namespace
}  // namespace tovlane::desktop::account
