#pragma once
// The two plain endpoints the peer stands in for:
//   POST /r/e: the usage endpoint. It keeps nothing beyond the request log
//     (body bytes and headers as sent) and answers 204, or the status set.
//   GET <path>: static artefacts of an update feed (the feed, archives,
//     signatures): the bytes given, with the type given.
// Both are built-in services, so the peer's faults apply to them.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "test_peer/request_log.h"

namespace tovlane::test_peer {

class Peer;

inline constexpr char kUsagePath[] = "/r/e";

class UsageEndpoint {
 public:
  explicit UsageEndpoint(Peer& peer);
  // The status of the following answers (any, 2xx or not).
  void set_status(int status);
  // The events received so far, oldest first.
  std::vector<LoggedRequest> events() const;

 private:
  Peer& peer_;
  mutable std::mutex mutex_;
  int status_ = 204;
};

class StaticFiles {
 public:
  explicit StaticFiles(Peer& peer) : peer_(peer) {}
  // Serves `bytes` at `path` (GET) from now on; a second put replaces them.
  void put(const std::string& path, std::string bytes, std::string content_type = "application/octet-stream");
  // How many GET requests reached the path.
  std::size_t downloads(const std::string& path) const;

 private:
  Peer& peer_;
};

}  // namespace tovlane::test_peer
