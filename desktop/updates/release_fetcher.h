#pragma once
// How the updater fetches the feed and release files: one HTTPS GET,
// https only (redirects included), the body read through a byte limit. The
// production fetcher sits on the shared HTTPS client; tests give bytes
// from memory or from a loopback peer.
#include <cstddef>
#include <string>

#include "core/base/expected.h"

namespace tovlane::desktop::updates {

struct Fetched {
  long status = 0;
  std::string body;
};

class ReleaseFetcher {
 public:
  virtual ~ReleaseFetcher() = default;

  // The answer's status and body; an answer longer than `max_bytes` (as
  // declared, or as it arrives) fails without keeping the body. The error
  // is a lower-case clause.
  virtual Expected<Fetched, std::string> get(const std::string& url, std::size_t max_bytes) = 0;
};

}  // namespace tovlane::desktop::updates
