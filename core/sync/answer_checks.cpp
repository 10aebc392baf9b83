/*
 * Turns an answer's status into success or a typed error, and works out how long a 429 asks the
 * caller to wait. Only the head is looked at, so read_json_answer can refuse an answer before it
 * reads the body. Nothing is kept between calls.
 */
#include "core/sync/answer_checks.h"

namespace tovlane::sync {

ServerResult<Unit> checked(const https::Head& head) {
  if (head.status >= 200 && head.status <= 299) return Unit{};
  if (head.status == 401) return fail(ServerError{ServerError::Unauthorised{}});
  if (head.status == 429) {
    return fail(ServerError{ServerError::TooManyRequests{retry_after_seconds(head.retry_after)}});
  }
  return fail(ServerError{ServerError::Status{static_cast<std::uint16_t>(head.status)}});
}

std::uint64_t retry_after_seconds(const std::optional<std::string>& value) {
  constexpr std::uint64_t kDefault = 60;
  if (!value) return kDefault;
  std::string_view text = *value;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!(byte == ' ' || byte == '\t' || (byte > 0x20 && byte < 0x7F))) return kDefault;
  }
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return kDefault;
  std::uint64_t seconds = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return kDefault;
    // Both steps are checked because the value comes from the server: 18446744073709551616 reaches
    // 1844674407370955161, still fits after the multiplication, and overflows on adding the last
    // 6, so the default is returned instead of a wrapped number.
    if (__builtin_mul_overflow(seconds, 10u, &seconds) ||
        __builtin_add_overflow(seconds, static_cast<unsigned>(c - '0'), &seconds)) {
      return kDefault;
    }
  }
  return seconds;
}

ServerError network(CURLcode code) { return network_error(https::describe(code)); }

}  // namespace tovlane::sync
