#pragma once
// The updater's fetcher on the shared HTTPS client: https only (redirects
// included), peers verified, the whole request bounded by the time-out, and
// the body read through the limit (a larger declared length is refused
// unread).
#include <chrono>
#include <string>

#include "desktop/updates/release_fetcher.h"
#include "desktop/updates/updater.h"

namespace tovlane::desktop::updates {

class HttpsReleaseFetcher : public ReleaseFetcher {
 public:
  // `ca_file`: a CA to trust in place of the system's, for tests only.
  explicit HttpsReleaseFetcher(std::string user_agent, std::string ca_file = {},
                               std::chrono::milliseconds timeout = kRequestTimeout)
      : user_agent_(std::move(user_agent)), ca_file_(std::move(ca_file)), timeout_(timeout) {}

  Expected<Fetched, std::string> get(const std::string& url, std::size_t max_bytes) override;

 private:
  std::string user_agent_;
  std::string ca_file_;
  std::chrono::milliseconds timeout_;
};

}  // namespace tovlane::desktop::updates
