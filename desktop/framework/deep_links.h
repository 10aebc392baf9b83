#pragma once
// Deep links: the URLs that opened the application, and those opened while it
// runs (the host's one incoming event). A second start of the application
// hands its URLs to the running one, which delivers them here.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tovlane::desktop {

class DeepLinks {
 public:
  using Listener = std::function<void(const std::vector<std::string>& urls)>;

  explicit DeepLinks(std::optional<std::vector<std::string>> launch_urls)
      : launch_urls_(std::move(launch_urls)) {}

  // The URLs that opened the application, if it was opened with any.
  std::optional<std::vector<std::string>> launch_urls() const { return launch_urls_; }

  // Listeners receive each later delivery of URLs, on the thread that
  // delivers it (the main thread).
  void listen(Listener listener);
  void deliver(const std::vector<std::string>& urls);

 private:
  std::optional<std::vector<std::string>> launch_urls_;
  std::mutex mutex_;
  std::vector<Listener> listeners_;  // guarded by mutex_
};

}  // namespace tovlane::desktop
