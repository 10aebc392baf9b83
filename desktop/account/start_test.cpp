// Deep links and the client's threads: which threads start, in which order,
// and what each one does.
#include "desktop/account/start.h"

#include <gtest/gtest.h>

#include <algorithm>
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
  open_urls(memory.app, {kLinkA, "https://example.com/", kLinkB}, recorder());
  ASSERT_EQ(threads.size(), 2u);
  EXPECT_EQ(run_threads(), (Calls{std::string("settings, then ") + kLinkA, std::string("settings, then ") + kLinkB}));
  EXPECT_EQ(memory.windows.window("settings")->created, 1);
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
  open_urls(memory.app, {kLinkA, kLinkB});
  ASSERT_TRUE(memory.drain_until([&] { return client->thread_calls().size() == 2; }));
  Calls calls = client->thread_calls();
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, (Calls{std::string("settings, then ") + kLinkA, std::string("settings, then ") + kLinkB}));
}

}  // namespace
}  // namespace tovlane::desktop::account
