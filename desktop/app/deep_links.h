#pragma once
// Deep links: the URLs that opened the application, and those opened while it
// runs (the host's one incoming event).
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/framework/app.h"

namespace tovlane::desktop {

class DeepLinks {
 public:
  using Listener = std::function<void(const std::vector<std::string>& urls)>;

  explicit DeepLinks(std::optional<std::vector<std::string>> launch_urls)
      : launch_urls_(std::move(launch_urls)) {}

  // The URLs that opened the application, if it was opened with any.
  std::optional<std::vector<std::string>> launch_urls() const { return launch_urls_; }

  // Listeners receive each later list of URLs, on the main thread.
  void listen(Listener listener);
  void deliver(const std::vector<std::string>& urls);

 private:
  std::optional<std::vector<std::string>> launch_urls_;
  std::mutex mutex_;
  std::vector<Listener> listeners_;  // guarded by mutex_
};

// Signs in with the code a link carries; its failure is the client's business.
using SignInFromLink = std::function<void(App& app, const std::string& link)>;

// Every sign-in link, in order, on a thread of its own: shows the settings
// window, then signs in with the link (when a sign-in is given).
void open_urls(App& app, const std::vector<std::string>& urls, const SignInFromLink& sign_in);

}  // namespace tovlane::desktop
