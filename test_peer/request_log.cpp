/*
 * Stores requests in arrival order behind one mutex and lets other threads wait for them. add
 * appends and wakes the waiters, which test their condition again under the lock. Readers return
 * copies, so callers can use them while more requests arrive, and header and query lookups on such
 * a copy need no lock.
 */
#include "test_peer/request_log.h"

#include <algorithm>
#include <cctype>

namespace tovlane::test_peer {
namespace {

// The sizes are compared first so that std::equal cannot run past b. The casts matter because
// tolower is undefined for negative char values.
bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// An escape cut short or with bad digits is kept as it stands: "100%" and "%zz" come out
// unchanged. Output is not decoded again, so "%2526" gives "%26".
std::string form_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
               hex_digit(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<std::string> LoggedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (same_ignoring_case(key, name)) return value;
  }
  return std::nullopt;
}

// Splits on the raw & and = before decoding, so in token=a+b%26c the %26 stays inside the value. A
// key with no = gives an empty string; a missing key gives nullopt.
std::optional<std::string> LoggedRequest::query_value(std::string_view key) const {
  std::string_view rest = query;
  while (!rest.empty()) {
    std::size_t end = rest.find('&');
    std::string_view pair = rest.substr(0, end);
    std::size_t equals = pair.find('=');
    if (form_decode(pair.substr(0, equals)) == key) {
      return equals == std::string_view::npos ? std::string() : form_decode(pair.substr(equals + 1));
    }
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return std::nullopt;
}

void RequestLog::add(LoggedRequest request) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }
  added_.notify_all();
}

std::vector<LoggedRequest> RequestLog::all() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<LoggedRequest> RequestLog::matching(std::string_view method, std::string_view path) const {
  std::lock_guard lock(mutex_);
  std::vector<LoggedRequest> out;
  for (const LoggedRequest& request : requests_) {
    if (request.method == method && request.path == path) out.push_back(request);
  }
  return out;
}

std::size_t RequestLog::size() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

// done is tested before the first wait, so a condition that already holds returns at once. It runs
// with mutex_ held and must not call the log's own methods, which would lock it again.
bool RequestLog::wait_until(const std::function<bool(const std::vector<LoggedRequest>&)>& done,
                            std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return added_.wait_for(lock, timeout, [&] { return done(requests_); });
}

bool RequestLog::wait_for_count(std::size_t count, std::chrono::milliseconds timeout) const {
  return wait_until([count](const std::vector<LoggedRequest>& requests) { return requests.size() >= count; },
                    timeout);
}

}  // namespace tovlane::test_peer
