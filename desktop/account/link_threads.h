#pragma once
// The sign-in-link threads: each link signs in on a thread of its own, and
// only a few at once, since each sends its code to the sign-in service as
// soon as it runs. Links beyond those wait in a bounded queue, and each
// starts on the thread of a sign-in that ended.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace tovlane::desktop::account {

// Runs `body` on a new thread that is never joined; throws std::system_error
// when no thread can be started, as std::thread does.
using StartThread = std::function<void(std::function<void()> body)>;
void start_detached(std::function<void()> body);

inline constexpr std::size_t kMostLinkThreads = 8;
inline constexpr std::size_t kMostWaitingLinks = 32;

class LinkThreads {
 public:
  explicit LinkThreads(StartThread start_thread, std::size_t most = kMostLinkThreads,
                       std::size_t most_waiting = kMostWaitingLinks);
  ~LinkThreads();
  LinkThreads(const LinkThreads&) = delete;
  LinkThreads& operator=(const LinkThreads&) = delete;

  enum class Started { yes, waiting, already, full, failed };
  // Runs `body` for `link` on a thread of its own. While `most` run, it
  // waits its turn (waiting), unless `most_waiting` wait already (full). A
  // link running or waiting is not taken again (already). A thread that
  // cannot start is said in one line on standard error (failed); `body`
  // then never runs.
  Started start(const std::string& link, std::function<void()> body);
  std::size_t most() const { return most_; }
  std::size_t most_waiting() const { return most_waiting_; }

 private:
  // Shared with the threads, which may outlive this object.
  struct Shared;
  // A link thread: its own link, then the waiting ones in turn, until none
  // waits and its place is given back.
  static void run_links(const std::shared_ptr<Shared>& shared, std::string link, std::function<void()> body);

  StartThread start_thread_;
  std::size_t most_;
  std::size_t most_waiting_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace tovlane::desktop::account
