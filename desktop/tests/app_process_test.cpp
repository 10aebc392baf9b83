// The tovlane executable as a user starts it, in the private desktop session.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/panel/autostart.h"
#include "desktop/tests/child_process.h"
#include "desktop/tests/exported_menu.h"
#include "desktop/tests/fake_notifications.h"
#include "desktop/updates/release_feed.h"
#include "desktop/updates/testing/release_signer.h"
#include "test_peer/peer.h"
#include "test_peer/usage_and_files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tovlane::desktop::testing::Child;
using tovlane::desktop::testing::eventually;
using tovlane::desktop::testing::ExportedMenu;
using tovlane::desktop::testing::read_text;
using tovlane::desktop::testing::start_session_bus;
using tovlane::desktop::testing::FakeNotifications;
using tovlane::desktop::updates::testing::ReleaseSigner;
using tovlane::test_peer::Reply;

// Each test gets its own session bus (the app is single-instance per bus),
// its own data folder, and the display of the desktop session.
class AppProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run inside scripts/desktop-session";
    root = fs::temp_directory_path() /
           ("tovlane-app-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "home");
    bus = start_session_bus(root / "bus");
    ASSERT_FALSE(bus.address.empty()) << read_text(root / "bus.err");
    const std::string& address = bus.address;
    env = {"DBUS_SESSION_BUS_ADDRESS=" + address, std::string("DISPLAY=") + std::getenv("DISPLAY"),
           "HOME=" + (root / "home").string(), "NO_AT_BRIDGE=1", "PATH=/usr/bin:/bin",
           "XDG_RUNTIME_DIR=" + (root / "home").string(),
           // Usage posts of the app under test end at a closed loopback port,
           // never on the internet.
           "https_proxy=http://127.0.0.1:9"};
  }

  void TearDown() override {
    bus.daemon.reset();
    fs::remove_all(root);
  }

  std::unique_ptr<Child> start(const std::string& name, std::vector<std::string> args = {},
                               std::vector<std::string> extra_env = {}) {
    return start_program(TOVLANE_EXECUTABLE, name, std::move(args), std::move(extra_env));
  }

  // `program` with this test's environment and `extra_env`; its output goes
  // to `name`.out and `name`.err in the test's folder.
  std::unique_ptr<Child> start_program(const fs::path& program, const std::string& name,
                                       std::vector<std::string> args, std::vector<std::string> extra_env) {
    args.insert(args.begin(), program.string());
    std::vector<std::string> all = env;
    all.insert(all.end(), extra_env.begin(), extra_env.end());
    return std::make_unique<Child>(args, all, root / name);
  }

  // Whether a window titled `title` of the process `pid` is on the display.
  // xdotool matches any one condition unless --all is given, and other tests
  // may show a settings window on the same display at the same time.
  static bool has_window(pid_t pid, const std::string& title) {
    std::string command = "xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^" + title +
                          "$' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }

  fs::path root;
  tovlane::desktop::testing::SessionBus bus;
  std::vector<std::string> env;
};

TEST_F(AppProcess, StartsFromACleanDataFolderAndASecondStartHandsOverItsLink) {
  fs::path data = root / "data";
  auto first = start("first", {}, {"XDG_DATA_HOME=" + data.string()});
  ASSERT_TRUE(eventually([&] { return fs::is_regular_file(data / "app.tovlane" / "tovlane.db"); }, 15s))
      << read_text(root / "first.err");
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(first->running()) << read_text(root / "first.err");
  EXPECT_FALSE(has_window(first->pid(), "Tovlane settings"));

  auto began = std::chrono::steady_clock::now();
  auto second = start("second", {"tovlane://auth/callback?token=x"}, {"XDG_DATA_HOME=" + data.string()});
  EXPECT_EQ(second->wait_for_exit(15s), 0) << read_text(root / "second.err");
  EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);

  // The first process received the sign-in link: it brings up the settings.
  EXPECT_TRUE(eventually([&] { return has_window(first->pid(), "Tovlane settings"); }, 10s));
  EXPECT_TRUE(first->running());
}

// The app's lines on standard error that say the tray is missing.
int tray_lines(const std::string& errors) {
  int count = 0;
  std::istringstream lines(errors);
  for (std::string line; std::getline(lines, line);)
    if (line.find("no system tray") != std::string::npos) ++count;
  return count;
}

// Where a visible window titled `title` of `pid` is, as xdotool reports it.
std::string window_position(pid_t pid, const std::string& title) {
  const std::string command = "xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^" +
                              title + "$' getwindowgeometry --shell 2>/dev/null";
  std::string text;
  if (FILE* output = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, output) != nullptr) text += buffer;
    pclose(output);
  }
  std::istringstream lines(text);
  std::string x, y;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("X=")) x = line.substr(2);
    if (line.starts_with("Y=")) y = line.substr(2);
  }
  return x + "," + y;
}

// Without a tray the menu is out of reach: start-up says so once, and
// starting the app again (no links) opens the settings, centred on the
// panel's monitor (the session's one 1280 x 800 screen, no window manager).
// With a tray host nothing is said, and a second start does the same.
TEST_F(AppProcess, ASecondStartOpensTheSettingsAndStartUpSaysOnceWhenThereIsNoTray) {
  std::unique_ptr<Child> watcher;
  for (bool tray : {false, true}) {
    const std::string name = tray ? "with-tray" : "no-tray";
    SCOPED_TRACE(name);
    if (tray) {
      watcher = std::make_unique<Child>(
          std::vector<std::string>{"/usr/bin/python3", TOVLANE_FAKE_STATUS_NOTIFIER_WATCHER, (root / "items").string()},
          std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + bus.address, "PATH=/usr/bin:/bin"}, root / "watcher");
      ASSERT_TRUE(eventually([&] { return read_text(root / "watcher.out") == "READY\n"; }, 10s))
          << read_text(root / "watcher.err");
    }
    const std::vector<std::string> data = {"XDG_DATA_HOME=" + (root / name).string()};
    auto first = start(name, {}, data);
    const fs::path errors = root / (name + ".err");
    ASSERT_TRUE(eventually([&] { return fs::is_regular_file(root / name / "app.tovlane" / "tovlane.db-wal"); }, 15s))
        << read_text(errors);
    if (tray) {
      EXPECT_TRUE(eventually([&] { return !read_text(root / "items").empty(); }, 15s)) << "the item never registered";
    } else {
      EXPECT_TRUE(eventually([&] { return tray_lines(read_text(errors)) > 0; }, 15s));
    }
    EXPECT_FALSE(has_window(first->pid(), "Tovlane settings"));

    auto second = start(name + "-again", {}, data);
    EXPECT_EQ(second->wait_for_exit(15s), 0) << read_text(root / (name + "-again.err"));
    EXPECT_TRUE(eventually([&] { return has_window(first->pid(), "Tovlane settings"); }, 10s));
    EXPECT_TRUE(eventually([&] { return window_position(first->pid(), "Tovlane settings") == "360,40"; }, 10s))
        << window_position(first->pid(), "Tovlane settings");

    const std::string said = read_text(errors);
    EXPECT_EQ(tray_lines(said), tray ? 0 : 1) << said;
    if (!tray) EXPECT_NE(said.find("nothing owns org.kde.StatusNotifierWatcher"), std::string::npos) << said;
    ASSERT_EQ(kill(first->pid(), SIGTERM), 0);
    EXPECT_EQ(first->wait_for_exit(10s), 0) << read_text(errors);
  }
}

TEST_F(AppProcess, TerminateAndInterruptQuitAsTheMenuDoesAndCloseTheDatabase) {
  for (int signal_number : {SIGTERM, SIGINT}) {
    const std::string name = "app-" + std::to_string(signal_number);
    const fs::path data = root / name;
    const fs::path log = data / "app.tovlane" / "tovlane.db-wal";
    auto app = start(name, {}, {"XDG_DATA_HOME=" + data.string()});
    ASSERT_TRUE(eventually([&] { return fs::exists(log); }, 15s)) << read_text(root / (name + ".err"));
    ASSERT_EQ(kill(app->pid(), signal_number), 0);
    EXPECT_EQ(app->wait_for_exit(10s), 0) << signal_number << ": " << read_text(root / (name + ".err"));
    EXPECT_TRUE(!fs::exists(log) || fs::file_size(log) == 0) << signal_number;
  }
}

TEST_F(AppProcess, ADataFolderThatCannotBeMadeStopsStartUpWith101) {
  std::ofstream(root / "blocker") << "a regular file where a folder should be";
  auto app = start("app", {}, {"XDG_DATA_HOME=" + (root / "blocker" / "data").string()});
  EXPECT_EQ(app->wait_for_exit(15s), 101);
  EXPECT_EQ(read_text(root / "app.err"), "Failed to setup app: Not a directory (os error 20)\n");
}

// A test-only build of the app, version 0.1.5, whose feed, release key,
// trusted CA and usage endpoint are the loopback peer's, finds a signed build
// of itself at 0.1.6 there; the ready notification's "Restart" then has the
// same process run 0.1.6, without the link the first one was started with.
class AppUpdate : public AppProcess {
 protected:
  static constexpr const char* kFeedPath = "/updates/linux/latest.json";
  static constexpr const char* kReleasePath = "/tovlane-0.1.6";

  void SetUp() override {
    AppProcess::SetUp();
    if (HasFatalFailure()) return;
    // Every endpoint of the app under test is the loopback peer.
    std::erase_if(env, [](const std::string& entry) { return entry.starts_with("https_proxy="); });
    notifications = std::make_unique<FakeNotifications>(bus, root);
    ASSERT_TRUE(notifications->wait_until_ready()) << notifications->errors();
    auto started = tovlane::test_peer::Peer::start();
    ASSERT_TRUE(started.ok()) << started.error();
    peer = std::move(started).value();
  }

  void TearDown() override {
    peer.reset();
    notifications.reset();
    AppProcess::TearDown();
  }

  // The peer's feed offers `bytes` as 0.1.6, signed by the release key.
  void publish_0_1_6(const std::string& bytes) {
    const std::string signature = signer.sign(bytes, "version:0.1.6");
    peer->files().put(kReleasePath, bytes);
    const nlohmann::json release = {{"url", peer->base() + kReleasePath},
                                    {"signature", ReleaseSigner::base64(signature)}};
    const nlohmann::json feed = {{"version", "0.1.6"}, {"platforms", {{std::string(tovlane::desktop::updates::kPlatform), release}}}};
    peer->script("GET", kFeedPath, Reply::json(200, feed.dump()));
  }

  std::vector<std::string> options() const {
    return {"--feed",    peer->base() + kFeedPath, "--public-key",        signer.public_key(),
            "--ca-file", peer->ca_file().string(), "--first-check-delay", "0",
            "--usage-base", peer->base()};
  }

  // The id of the first notification titled `title`, once one was shown.
  std::optional<int> notification_titled(const std::string& title) const {
    for (const nlohmann::json& shown : notifications->shown())
      if (shown["summary"] == title) return shown["id"].get<int>();
    return std::nullopt;
  }

  // Whether the peer received the usage event `name` with `data`.
  bool received_event(const std::string& name, const nlohmann::json& data) const {
    for (const auto& request : peer->usage().events()) {
      const auto body = nlohmann::json::parse(request.body, nullptr, false);
      if (!body.is_object() || !body.contains("payload")) continue;
      const nlohmann::json& event = body["payload"];
      if (event.value("name", "") == name && event.value("data", nlohmann::json()) == data) return true;
    }
    return false;
  }

  // The process that owns `name` on the test's bus, if any.
  std::optional<pid_t> owner_of(const std::string& name) const {
    const std::string command = "DBUS_SESSION_BUS_ADDRESS='" + bus.address +
                                "' gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
                                "--method org.freedesktop.DBus.GetConnectionUnixProcessID '" +
                                name + "' 2>/dev/null";
    FILE* output = popen(command.c_str(), "r");
    if (output == nullptr) return std::nullopt;
    char line[128] = {};
    const bool answered = std::fgets(line, sizeof line, output) != nullptr;
    pclose(output);
    unsigned pid = 0;
    if (!answered || std::sscanf(line, "(uint32 %u,)", &pid) != 1) return std::nullopt;
    return static_cast<pid_t>(pid);
  }

  // The app's errors and every request the peer received, for failures.
  std::string diagnostics() const {
    std::string text = read_text(root / "app.err") + peer->faults().describe() + "\nrequests:";
    for (const auto& request : peer->log().all()) text += "\n" + request.method + " " + request.path;
    return text;
  }

  std::unique_ptr<FakeNotifications> notifications;
  std::unique_ptr<tovlane::test_peer::Peer> peer;
  ReleaseSigner signer;
};

TEST_F(AppUpdate, TheReadyNotificationsRestartRunsTheNewBuildInTheSameProcess) {
  const std::string newer = read_text(TOVLANE_UPDATE_TEST_APP_0_1_6);
  ASSERT_FALSE(newer.empty());
  publish_0_1_6(newer);
  // A copy of the 0.1.5 build: the update is installed over the running file.
  const fs::path installed = root / "bin" / "tovlane";
  fs::create_directories(installed.parent_path());
  fs::copy_file(TOVLANE_UPDATE_TEST_APP_0_1_5, installed);

  // Started as a sign-in link starts the app (Exec=tovlane %u).
  std::vector<std::string> with_link = options();
  with_link.push_back("tovlane://auth/callback?token=used-link");
  auto app = start_program(installed, "app", with_link, {"XDG_DATA_HOME=" + (root / "data").string()});
  std::optional<int> ready;
  ASSERT_TRUE(eventually([&] { return (ready = notification_titled("Tovlane 0.1.6 is ready")).has_value(); }, 60s))
      << diagnostics();
  EXPECT_EQ(peer->log().matching("GET", kFeedPath).at(0).header("User-Agent"), "Tovlane/0.1.5");
  ASSERT_TRUE(notifications->invoke(*ready, "restart"));

  // The restarted process reports the update once it has started.
  ASSERT_TRUE(eventually([&] { return received_event("update-installed", {{"version", "0.1.6"}}); }, 60s))
      << diagnostics();
  EXPECT_TRUE(app->running());
  EXPECT_TRUE(read_text("/proc/" + std::to_string(app->pid()) + "/exe") == newer)
      << "the same pid runs the 0.1.6 build";
  // The program and the test-only app's own options; the used link is gone.
  std::string expected_command = installed.string() + '\0';
  for (const std::string& option : options()) expected_command += option + '\0';
  // Compared without printing: the link carries a token.
  const std::string command = read_text("/proc/" + std::to_string(app->pid()) + "/cmdline");
  EXPECT_EQ(command.find("tovlane://"), std::string::npos) << "the restarted process got the used link again";
  EXPECT_TRUE(command == expected_command) << "the program and the test-only options, nothing else";
  EXPECT_TRUE(eventually([&] { return owner_of("app.tovlane") == app->pid(); }, 15s))
      << "the single-instance name is held again by the same process";
  EXPECT_EQ(peer->files().downloads(kReleasePath), 1u);
}

// Opening at login in the desktop's own autostart folder: the app's HOME is
// the test's, and without XDG_CONFIG_HOME the folder is ~/.config/autostart.
class AppOpensAtLogin : public AppProcess {
 protected:
  void SetUp() override {
    AppProcess::SetUp();
    menu = std::make_unique<ExportedMenu>(bus.address);
  }
  void TearDown() override {
    menu.reset();
    AppProcess::TearDown();
  }
  fs::path entry() const { return root / "home" / ".config" / "autostart" / "app.tovlane.desktop"; }
  fs::path marker() const { return root / "data" / "app.tovlane" / "open-at-login-set"; }
  std::unique_ptr<tovlane::desktop::testing::Child> start_app(const std::string& name) {
    return start(name, {}, {"XDG_DATA_HOME=" + (root / "data").string()});
  }
  // The "Open at login" check mark once the app's menu is up.
  std::optional<bool> mark() {
    std::optional<bool> checked;
    eventually([&] {
      auto item = menu->entry("Open at login");
      if (item) checked = item->checked;
      return item.has_value();
    }, 20s);
    return checked;
  }
  void click(const std::string& label) {
    auto item = menu->entry(label);
    ASSERT_TRUE(item) << label;
    ASSERT_TRUE(menu->click(item->id)) << label;
  }

  std::unique_ptr<ExportedMenu> menu;
};

TEST_F(AppOpensAtLogin, TheFirstStartSwitchesItOnAndAClickSwitchesItOffForTheNextStartToo) {
  auto first = start_app("first");
  ASSERT_EQ(mark(), std::optional<bool>(true)) << read_text(root / "first.err");
  ASSERT_TRUE(fs::is_regular_file(entry()));
  EXPECT_EQ(std::system(("desktop-file-validate '" + entry().string() + "'").c_str()), 0);
  const auto exec = tovlane::desktop::exec_value(fs::canonical(TOVLANE_EXECUTABLE).string());
  ASSERT_TRUE(exec);
  EXPECT_NE(read_text(entry()).find("\nExec=" + *exec + "\n"), std::string::npos) << read_text(entry());
  EXPECT_TRUE(fs::is_regular_file(marker()));
  EXPECT_EQ(fs::file_size(marker()), 0u);

  click("Open at login");
  EXPECT_TRUE(eventually([&] { return !fs::exists(entry()) && mark() == std::optional<bool>(false); }, 10s));
  ASSERT_EQ(kill(first->pid(), SIGTERM), 0);
  ASSERT_EQ(first->wait_for_exit(10s), 0) << read_text(root / "first.err");

  auto second = start_app("second");
  EXPECT_EQ(mark(), std::optional<bool>(false)) << read_text(root / "second.err");
  EXPECT_FALSE(fs::exists(entry()));
}

TEST_F(AppOpensAtLogin, AFileInTheAutostartFoldersPlaceLeavesItOffAndAClickChangesNoMark) {
  fs::create_directories(entry().parent_path().parent_path());
  std::ofstream(entry().parent_path()) << "a file where the autostart folder should be";
  auto app = start_app("app");
  ASSERT_EQ(mark(), std::optional<bool>(false)) << read_text(root / "app.err");
  EXPECT_FALSE(fs::exists(marker()));

  click("Open at login");
  // Clicks are handled in order: once the second one shows, the first is done.
  click("About every 30 minutes");
  EXPECT_TRUE(eventually([&] { return menu->entry("About every 30 minutes")->checked == true; }, 10s));
  EXPECT_EQ(mark(), std::optional<bool>(false));
  EXPECT_TRUE(fs::is_regular_file(entry().parent_path()));
  EXPECT_FALSE(fs::exists(marker()));
  EXPECT_TRUE(app->running());
}

}  // namespace
