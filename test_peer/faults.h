#pragma once
// Faults the peer puts into the built-in services' answers, chosen by a seed
// so a failing run can be repeated: a test queues faults for a route, or lets
// the seed pick among some for a share of the requests. Every choice is
// logged with the seed, and `describe()` belongs in every failure message.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "test_peer/reply.h"

namespace tovlane::test_peer {

enum class Fault {
  DropBeforeApplying,  // the service does nothing; the answer is cut after its head
  DropAfterApplying,   // the service does its work; the answer is cut after its head
  Duplicate,           // the service handles the request twice; the second answer is sent
  Delay,               // the answer's head waits `delay` (see Faults::set_delay)
  ServerError,         // 500, 502 or 503 (by the seed), the service untouched
  TooManyRequests,     // 429 with "Retry-After" (see Faults::set_retry_after)
  CutStream,           // an event stream opens, then its connection is cut
  Silence,             // no head (or, on a stream, no byte) until the peer stops
  MalformedJson,       // the answer's body is not JSON
  TruncatedJson,       // the body ends halfway, with a matching length
  WrongTypes,          // every scalar of the body has another JSON type
  UnknownOutcome,      // every "outcome" is "postponed"
  UnknownKeys,         // every object gains a key no reader knows, nested deep
  Oversized,           // the body is padded to 8,388,609 bytes
  VersionsOutOfOrder,  // every "version" is one lower than the service's
  CursorOutOfOrder,    // "cursor" is one lower than the request's `after`
};

std::string_view to_string(Fault fault);
std::optional<Fault> fault_from_string(std::string_view name);

class Faults {
 public:
  explicit Faults(std::uint64_t seed);

  std::uint64_t seed() const { return seed_; }
  // "fault seed N; faults so far: ..." for failure messages.
  std::string describe() const;

  // The next requests to the route get these faults, one each, in order.
  void queue(const std::string& method, const std::string& path, Fault fault);
  // From now on a request to the route gets one of `kinds` with the given
  // chance (0 to 1), the seed choosing; queued faults come first.
  void randomly(const std::string& method, const std::string& path, std::vector<Fault> kinds, double chance);
  void clear();

  void set_delay(std::chrono::milliseconds delay);
  void set_retry_after(std::string value);

  // The peer's side: the fault for one request to the route, if any (logged).
  std::optional<Fault> take(const std::string& method, const std::string& path);
  std::chrono::milliseconds delay() const;
  std::string retry_after() const;
  int server_error_status();

 private:
  struct Random {
    std::vector<Fault> kinds;
    double chance = 0;
  };
  mutable std::mutex mutex_;
  std::uint64_t seed_;
  std::mt19937_64 engine_;
  std::map<std::string, std::vector<Fault>> queued_;  // by "METHOD path"
  std::map<std::string, Random> random_;
  std::vector<std::string> applied_;  // "METHOD path: fault"
  std::chrono::milliseconds delay_{200};
  std::string retry_after_ = "1";
};

// The faulty form of a service's answer to one request: `answer` is what the
// service would send (and `after` the request's cursor, for CursorOutOfOrder).
Reply faulty_body(Reply answer, Fault fault, std::int64_t after);

}  // namespace tovlane::test_peer
