#pragma once
// One HTTPS exchange driven through a libcurl multi handle, so that the
// caller decides how long to wait: for the answer's head, then separately
// for each further piece of the body (a watchdog; libcurl's own whole-request
// timeout would cut a long, steadily flowing body). The body goes to a
// buffer, bounded by a limit; an answer whose body is not wanted (a status
// outside 200 to 299, a declared length over the limit, or the caller said
// so) is dropped at its head, unread.
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/sync/https.h"

namespace tovlane::https {

using Clock = std::chrono::steady_clock;

// An easy handle and the multi handle that drives it. The connection cache
// lives in the multi handle, so reusing one Connection reuses connections.
class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // False when libcurl could not make the handles.
  bool usable() const { return easy_ != nullptr && multi_ != nullptr; }
  CURL* easy() const { return easy_; }
  CURLM* multi() const { return multi_; }

  // The calling thread's own connection for short requests.
  static Connection& of_this_thread();

 private:
  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
};

struct BodyPolicy {
  bool wanted = true;                   // false: drop the body of any answer
  std::uint64_t limit = UINT64_MAX;     // bytes kept at most; more ends reading
  std::size_t pause_above = SIZE_MAX;   // unread bytes at which reading pauses
};

// The final answer's head (after any redirects).
struct Head {
  long status = 0;
  std::optional<std::uint64_t> content_length;
  std::optional<std::string> retry_after;  // the raw value
};

class Transfer {
 public:
  // Starts the exchange set up on `connection.easy()` (https::prepare plus
  // URL, method and body) with these request headers. `timeout` bounds the
  // wait for the head and then each wait for more body bytes.
  Transfer(Connection& connection, HeaderList headers, BodyPolicy policy, Clock::duration timeout);
  ~Transfer();  // ends the exchange; an unfinished one closes its connection
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Waits for the head. CURLE_OK with the head, or why there is none.
  CURLcode wait_head();
  const Head& head() const { return head_; }
  bool declared_too_large() const;

  // Waits until more body bytes arrive or the body ends. CURLE_OK with
  // body_done() telling which; otherwise the failure (the timeout too).
  CURLcode wait_body();
  // The whole body up to the limit: CURLE_OK once it has ended or gone over
  // the limit (over_limit() tells), else the failure.
  CURLcode read_all();

  // Ends the exchange from another thread: a wait under way, or any later
  // one, returns CURLE_ABORTED_BY_CALLBACK.
  void interrupt();

  bool body_done() const { return done_ || stopped_; }
  bool over_limit() const { return over_limit_; }
  std::string& body() { return body_; }  // the caller may take bytes from the front

 private:
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  std::size_t take_header(std::string_view line);
  std::size_t take_body(const char* data, std::size_t length);
  // Runs libcurl until `ready` holds, the exchange ends, or the wait since
  // `*since` passes the timeout.
  template <class Ready>
  CURLcode drive(Ready ready, const Clock::time_point* since);
  void resume_if_paused();

  Connection& connection_;
  HeaderList headers_;  // libcurl reads them until the exchange ends
  BodyPolicy policy_;
  Clock::duration timeout_;
  Clock::time_point started_;
  Clock::time_point last_bytes_;
  Head head_;
  Head pending_head_;  // the head being received (there may be redirects)
  bool head_done_ = false;
  bool location_seen_ = false;
  bool body_allowed_ = false;
  bool stopped_ = false;    // we ended the exchange on purpose
  bool over_limit_ = false;
  bool paused_ = false;
  bool done_ = false;
  std::atomic<bool> interrupted_{false};
  CURLcode result_ = CURLE_OK;
  std::string body_;
};

}  // namespace tovlane::https
