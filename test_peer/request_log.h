#pragma once
// Every request the peer received, in arrival order, as the client sent it,
// for tests to check what went over the wire and to wait for arrivals.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "test_peer/reply.h"

namespace tovlane::test_peer {

struct LoggedRequest {
  std::string method;
  std::string path;   // decoded, without the query
  std::string query;  // as sent, after "?" (empty when none)
  Headers headers;    // as sent (names as the client spelt them)
  std::string body;

  // The first value of a header, the name compared without letter case.
  std::optional<std::string> header(std::string_view name) const;
  // The first value of a query key, decoded (form rules: "+" is a space).
  std::optional<std::string> query_value(std::string_view key) const;
};

class RequestLog {
 public:
  void add(LoggedRequest request);
  std::vector<LoggedRequest> all() const;
  // The requests for one method and path.
  std::vector<LoggedRequest> matching(std::string_view method, std::string_view path) const;
  std::size_t size() const;
  void clear();

  // Waits until `done(requests)` holds; false after `timeout`.
  bool wait_until(const std::function<bool(const std::vector<LoggedRequest>&)>& done,
                  std::chrono::milliseconds timeout) const;
  // Waits until at least `count` requests have arrived.
  bool wait_for_count(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable added_;
  std::vector<LoggedRequest> requests_;
};

// Decodes a form-encoded query value: "+" is a space, "%XX" a byte.
std::string form_decode(std::string_view text);

}  // namespace tovlane::test_peer
