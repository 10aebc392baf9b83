// Start-up on the in-memory platform: the order of the steps, which failures
// end it, and what is registered when.
#include "desktop/app/setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "desktop/commands/testing/stub_account_client.h"
#include "desktop/framework/testing/memory_app.h"

namespace tovlane::desktop {
namespace {

namespace fs = std::filesystem;

// Records each step, whether `Lists` was registered then, and fails at one.
class RecordingServices final : public StartupServices {
 public:
  // Name of the step that fails; left empty, every step succeeds, since no step has an empty name.
  std::string fail_at;
  std::vector<std::string> steps;
  // Kept only to compare addresses; a null entry means Lists was not registered yet at that step.
  std::vector<Lists*> lists_seen;  // Lists lookup at each step
  std::shared_ptr<testing::StubAccountClient> client = std::make_shared<testing::StubAccountClient>();
  std::vector<std::function<void()>> threads;  // started, not run

  StepResult make_accessory(App& app) override { return step(app, "accessory"); }
  StepResult load_placement(App& app) override { return step(app, "placement"); }
  StepResult convert_main_panel(App& app) override { return step(app, "panel"); }
  StepResult nudge_submenu(App& app, TrayParts&) override { return step(app, "nudges"); }
  void refresh_nudges(App& app, ListFacade&) override { (void)step(app, "refresh"); }
  // This step is given no App, so it is recorded in steps but leaves no entry in lists_seen.
  StepResult install_crypto_provider() override { return fail_here("crypto"); }
  // Checks the endpoints before recording the step, so a wrong version or address is reported even
  // when the step is set to fail.
  Expected<std::shared_ptr<const sync::Server>, std::string> make_server(const Endpoints& endpoints) override {
    EXPECT_EQ(endpoints.user_agent, std::string("Tovlane/") + kVersionText) << "the configuration's version";
    EXPECT_EQ(endpoints.api, "https://api.tovlane.app");
    EXPECT_EQ(endpoints.identity, "https://id.tovlane.app");
    TOVLANE_TRY(fail_here("server"));
    // A null server is enough, because make_client below ignores the one it is given.
    return std::shared_ptr<const sync::Server>();
  }
  std::shared_ptr<AccountClient> make_client(App& app, Lists, std::shared_ptr<const sync::Server>,
                                             const fs::path&) override {
    (void)step(app, "client");
    return client;
  }
  void start_thread(std::function<void()> body) override {
    (void)fail_here("thread");
    // Keeping the body instead of running it lets a test look at the start-up steps first and then
    // run the threads in a fixed order.
    threads.push_back(std::move(body));
  }
  // Runs the threads started so far, in order; what they asked of the client.
  std::vector<std::string> run_threads() {
    // The list is emptied before the bodies run, so a body that starts another thread does not
    // disturb the loop, and a second call runs only what was added since.
    for (auto& body : std::exchange(threads, {})) body();
    return client->thread_calls();
  }
  StepResult create_wheel(App& app) override { return step(app, "wheel"); }
  StepResult load_toggle_shortcut(App& app) override { return step(app, "shortcut"); }
  StepResult open_at_login_item(App& app, TrayParts&) override { return step(app, "login"); }
  StepResult update_item(App& app, TrayParts&) override { return step(app, "update"); }
  StepResult build_tray(App& app, const TrayParts&) override { return step(app, "tray"); }
  StepResult start_services(App& app, const std::string&) override { return step(app, "services"); }

 private:
  // Notes the lookup before a possible failure, so a failing step leaves its entry as well.
  StepResult step(App& app, const std::string& name) {
    lists_seen.push_back(lists_lookup(app).get());
    return fail_here(name);
  }
  // The step is recorded before it fails, so the failing step is the last entry in steps. With
  // fail_at set to "wheel", the error text is "broken wheel".
  StepResult fail_here(const std::string& name) {
    steps.push_back(name);
    if (name == fail_at) return fail("broken " + name);
    return {};
  }
};

// Gives each test a data folder of its own, an in-memory list and recording services, so that
// setup_app runs without a real desktop or network.
class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("tovlane-setup-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The folder is only cleared, not created; that is left to the start-up under test.
    fs::remove_all(root);
  }
  void TearDown() override { fs::remove_all(root); }

  std::unique_ptr<testing::MemoryApp> memory_app(bool with_main_window) {
    auto memory = std::make_unique<testing::MemoryApp>(
        std::map<std::string, std::string>{{"XDG_DATA_HOME", root.string()}});
    // setup_app looks for a window labelled "main" to decide on the panel step, so this flag
    // decides whether "panel" appears among the steps.
    if (with_main_window) {
      WindowSpec panel;
      panel.label = "main";
      panel.page = "index.html";
      EXPECT_TRUE(memory->windows.create_window(panel).ok());
    }
    return memory;
  }
  // Takes the services pointer as it is at the call, so a test that replaces services must do so
  // before asking for options.
  SetupOptions options() {
    SetupOptions o;
    o.list_opener = memory_list_opener();
    o.services = services;
    return o;
  }

  fs::path root;
  std::shared_ptr<RecordingServices> services = std::make_shared<RecordingServices>();
};

// The full order with a main window and no launch links. The two "thread" entries are the sync
// thread and the stream thread.
const std::vector<std::string> kAllSteps = {"accessory", "placement", "panel", "nudges", "refresh",
                                            "crypto", "server", "client", "thread", "thread",
                                            "wheel", "shortcut", "login", "update", "tray", "services"};

TEST_F(SetupTest, RunsEveryStepInOrder) {
  auto memory = memory_app(true);
  DeepLinks links(std::nullopt);
  ASSERT_TRUE(setup_app(memory->app, links, options()).ok());
  EXPECT_EQ(services->steps, kAllSteps);
  // The client must be found under its base type and be the very object make_client returned.
  EXPECT_EQ(memory->app.state().try_state<AccountClient>(), services->client);
  EXPECT_EQ(services->run_threads(), (std::vector<std::string>{"syncs", "stream"}));
}

TEST_F(SetupTest, AFailureAtAFatalStepIsReturnedAndNothingLaterRuns) {
  // Each of these steps hands its error back to the caller; accessory and crypto are left out
  // because their failures are ignored.
  for (const std::string fatal : {"placement", "panel", "nudges", "server", "wheel", "shortcut", "login", "update", "tray"}) {
    SCOPED_TRACE(fatal);
    fs::remove_all(root);
    // New services for each round, or the steps of the previous round would still be in the list.
    services = std::make_shared<RecordingServices>();
    services->fail_at = fatal;
    auto memory = memory_app(true);
    DeepLinks links(std::nullopt);
    auto result = setup_app(memory->app, links, options());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "broken " + fatal);
    EXPECT_EQ(services->steps.back(), fatal);
    // The + 1 keeps the failing step itself: for "panel" the expected list is accessory,
    // placement, panel.
    auto expected = std::vector<std::string>(kAllSteps.begin(), std::find(kAllSteps.begin(), kAllSteps.end(), fatal) + 1);
    EXPECT_EQ(services->steps, expected);
  }
}

TEST_F(SetupTest, AListThatCannotBeOpenedEndsStartUpBeforeAnythingElse) {
  auto memory = memory_app(true);
  // A sign-in link is waiting at launch, so the empty thread list below shows that it was not
  // acted on.
  DeepLinks links(std::vector<std::string>{"tovlane://auth/callback?token=a"});
  SetupOptions o = options();
  o.list_opener = [](const fs::path&) -> Expected<ListFacade, std::string> {
    return fail(std::string("unable to open database file"));
  };
  auto result = setup_app(memory->app, links, o);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "unable to open database file");
  // The accessory step comes before the list is opened, so it is the one step that has run.
  EXPECT_EQ(services->steps, std::vector<std::string>{"accessory"});
  EXPECT_EQ(lists_lookup(memory->app), nullptr);
  EXPECT_TRUE(services->threads.empty());
}

TEST_F(SetupTest, IgnoredFailuresDoNotEndStartUp) {
  for (const std::string ignored : {"accessory", "crypto"}) {
    fs::remove_all(root);
    services = std::make_shared<RecordingServices>();
    services->fail_at = ignored;
    auto memory = memory_app(true);
    DeepLinks links(std::nullopt);
    EXPECT_TRUE(setup_app(memory->app, links, options()).ok()) << ignored;
    // A failing step is recorded too, so the list is complete although one of its steps failed.
    EXPECT_EQ(services->steps, kAllSteps);
  }
}

TEST_F(SetupTest, WithoutAMainWindowStartUpCompletesWithoutAPanel) {
  auto memory = memory_app(false);
  DeepLinks links(std::nullopt);
  ASSERT_TRUE(setup_app(memory->app, links, options()).ok());
  std::vector<std::string> expected = kAllSteps;
  // Only the panel step drops out, which leaves 15 of the 16 steps in their usual order.
  expected.erase(std::find(expected.begin(), expected.end(), "panel"));
  EXPECT_EQ(services->steps, expected);
}

TEST_F(SetupTest, SignInLinksAtLaunchRunOnceTheClientIsRegisteredEachOnAThreadOfItsOwn) {
  auto memory = memory_app(true);
  // Of these three links the middle one has another scheme and is passed over; the third counts
  // although its scheme is in capitals.
  DeepLinks links(std::vector<std::string>{"tovlane://auth/callback?token=a", "https://example.com/",
                                           "TOVLANE://auth/callback?token=b"});
  ASSERT_TRUE(setup_app(memory->app, links, options()).ok());
  std::vector<std::string> expected = kAllSteps;
  // Two sign-in links add two threads to the usual two, so four "thread" entries stand in a row
  // between "client" and "wheel".
  expected.insert(std::find(expected.begin(), expected.end(), "thread"), 2, "thread");
  EXPECT_EQ(services->steps, expected);
  // The links' threads start before the sync and stream threads, and the capital scheme reaches
  // the client in lower case.
  EXPECT_EQ(services->run_threads(), (std::vector<std::string>{"tovlane://auth/callback?token=a",
                                                               "tovlane://auth/callback?token=b", "syncs", "stream"}));
  // The fixture made only the main window, so the settings window comes from handling the sign-in
  // links.
  EXPECT_TRUE(memory->windows.has_window("settings"));

  // Links opened later reach the same client.
  links.deliver({"tovlane://auth/callback?token=c"});
  // The earlier threads were already taken out and run, so only the new link's thread runs here
  // and its call is the last.
  EXPECT_EQ(services->run_threads().back(), "tovlane://auth/callback?token=c");
}

TEST_F(SetupTest, ListsIsFoundOnlyFromTheWrappingStepOnAndIsAlwaysTheSame) {
  auto memory = memory_app(true);
  DeepLinks links(std::nullopt);
  ASSERT_TRUE(setup_app(memory->app, links, options()).ok());
  Lists* registered = lists_lookup(memory->app).get();
  ASSERT_NE(registered, nullptr);
  // accessory, placement, panel, nudges, refresh come before it; the rest after.
  ASSERT_EQ(services->lists_seen.size(), 12u);
  // The first five entries were noted before registration and must be null. Entry 5 is the client
  // step, the first after it with an App; crypto, server and the two threads leave no entry, which
  // is why 16 steps give 12.
  for (size_t i = 0; i < services->lists_seen.size(); ++i) {
    EXPECT_EQ(services->lists_seen[i], i < 5 ? nullptr : registered) << i;
  }
}

}  // namespace
}  // namespace tovlane::desktop
