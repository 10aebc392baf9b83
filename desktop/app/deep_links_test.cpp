#include "desktop/app/deep_links.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "desktop/app/setup.h"
#include "desktop/framework/memory/memory_status_bar.h"
#include "desktop/framework/testing/memory_app.h"

namespace tovlane::desktop {
namespace {

TEST(OpenUrls, EachSignInLinkShowsTheSettingsAndSignsIn) {
  testing::MemoryApp memory;
  std::mutex mutex;
  std::vector<std::string> signed_in;
  SignInFromLink sign_in = [&](App& app, const std::string& link) {
    EXPECT_TRUE(app.windows().has_window("settings"));
    std::lock_guard hold(mutex);
    signed_in.push_back(link);
  };
  open_urls(memory.app, {"tovlane://auth/callback?token=a", "https://example.com", "tovlane://auth/callback?token=b"},
            sign_in);
  ASSERT_TRUE(memory.drain_until([&] {
    std::lock_guard hold(mutex);
    return signed_in.size() == 2;
  }));
  std::sort(signed_in.begin(), signed_in.end());  // each link has its own thread
  EXPECT_EQ(signed_in, (std::vector<std::string>{"tovlane://auth/callback?token=a", "tovlane://auth/callback?token=b"}));
  EXPECT_EQ(memory.windows.window("settings")->created, 1);
}

// The real start-up steps but for the clock thread, which would outlive the
// test's app, and the sign-in, which only counts: a link's thread must be
// done with the app before the test ends and destroys it.
class WithoutClock final : public StartupServices {
 public:
  StepResult start_services(App&, const std::string&) override { return {}; }
  void sign_in_from_link(App&, const std::string&) override { ++sign_ins; }
  std::atomic<int> sign_ins{0};
};

TEST(DeepLinks, LinksOpenedLaterReachTheListenersOfStartUp) {
  testing::MemoryApp memory({{"XDG_DATA_HOME", ::testing::TempDir() + "deep-links-" + std::to_string(::getpid())}});
  manage_status_bar(memory.app, std::make_shared<MemoryStatusBar>(memory.main_thread));
  SetupOptions options;
  auto services = std::make_shared<WithoutClock>();
  options.services = services;
  DeepLinks links(std::nullopt);
  ASSERT_TRUE(setup_app(memory.app, links, options).ok());
  EXPECT_FALSE(memory.windows.has_window("settings"));
  links.deliver({"tovlane://auth/callback?token=x"});
  EXPECT_TRUE(memory.drain_until([&] { return services->sign_ins == 1; }));
  EXPECT_TRUE(memory.windows.has_window("settings"));
}

}  // namespace
}  // namespace tovlane::desktop
