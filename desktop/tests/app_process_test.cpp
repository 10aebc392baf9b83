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

#include "desktop/tests/child_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tovlane::desktop::testing::Child;
using tovlane::desktop::testing::eventually;
using tovlane::desktop::testing::read_text;
using tovlane::desktop::testing::start_session_bus;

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
    args.insert(args.begin(), TOVLANE_EXECUTABLE);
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
  EXPECT_EQ(second->wait_for_exit(5s), 0) << read_text(root / "second.err");
  EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);

  // The first process received the sign-in link: it brings up the settings.
  EXPECT_TRUE(eventually([&] { return has_window(first->pid(), "Tovlane settings"); }, 10s));
  EXPECT_TRUE(first->running());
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

}  // namespace
