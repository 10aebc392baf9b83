#pragma once
// Test support: child processes with their own environment and their output
// in files, and waiting for a condition instead of a guessed time.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tovlane::desktop::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string read_text(const fs::path& path) {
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

// A private session bus: its daemon, and its address once it listens.
struct SessionBus {
  std::unique_ptr<Child> daemon;
  std::string address;  // empty when the daemon did not start
};

// Starts a session bus whose files go to `output` (plus .out and .err).
inline SessionBus start_session_bus(const fs::path& output) {
  SessionBus bus;
  bus.daemon = std::make_unique<Child>(
      std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"},
      std::vector<std::string>{"PATH=/usr/bin:/bin"}, output);
  const fs::path printed = output.string() + ".out";
  if (eventually([&] { return read_text(printed).find('\n') != std::string::npos; }, 5s)) {
    bus.address = read_text(printed);
    bus.address.erase(bus.address.find('\n'));
  }
  return bus;
}

}  // namespace tovlane::desktop::testing
