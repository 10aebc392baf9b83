// The tovlane executable as a user starts it, in the private desktop session.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

template <class F>
bool eventually(F done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// A child process with its own environment and its output in files.
class Child {
 public:
  Child(std::vector<std::string> argv, const std::vector<std::string>& env, const fs::path& output) {
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    std::vector<std::string> env_copy = env;
    std::vector<char*> envp;
    for (std::string& entry : env_copy) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (output.string() + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (output.string() + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int started = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) pid_ = -1;
  }
  ~Child() { stop(); }

  pid_t pid() const { return pid_; }

  // The exit status once the child has ended, if it ends within `timeout`.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout) {
    if (status_) return status_;
    eventually([&] {
      int status = 0;
      if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
      }
      return false;
    }, timeout);
    return status_;
  }

  bool running() { return pid_ > 0 && !wait_for_exit(0ms); }

  void stop() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGTERM);
      if (!wait_for_exit(5s)) {
        kill(pid_, SIGKILL);
        wait_for_exit(5s);
      }
    }
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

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
    bus = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork",
                                                           "--nopidfile", "--print-address=1"},
                                  std::vector<std::string>{"PATH=/usr/bin:/bin"}, root / "bus");
    ASSERT_TRUE(eventually([&] { return read_text(root / "bus.out").find('\n') != std::string::npos; }, 5s));
    std::string address = read_text(root / "bus.out");
    address.erase(address.find('\n'));
    env = {"DBUS_SESSION_BUS_ADDRESS=" + address, std::string("DISPLAY=") + std::getenv("DISPLAY"),
           "HOME=" + (root / "home").string(), "NO_AT_BRIDGE=1", "PATH=/usr/bin:/bin",
           "XDG_RUNTIME_DIR=" + (root / "home").string()};
  }

  void TearDown() override {
    bus.reset();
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
  std::unique_ptr<Child> bus;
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

TEST_F(AppProcess, ADataFolderThatCannotBeMadeStopsStartUpWith101) {
  std::ofstream(root / "blocker") << "a regular file where a folder should be";
  auto app = start("app", {}, {"XDG_DATA_HOME=" + (root / "blocker" / "data").string()});
  EXPECT_EQ(app->wait_for_exit(15s), 101);
  EXPECT_EQ(read_text(root / "app.err"), "Failed to setup app: Not a directory (os error 20)\n");
}

}  // namespace
