#include "core/model/whole_seconds.h"

#include <cstdint>

namespace tovlane::model {
namespace {

// Whether seconds * 1e9 + nanoseconds fits a signed 64-bit integer. Before
// 1970 it is counted as (seconds + 1) * 1e9 - (1e9 - nanoseconds), so that the
// earliest instants, whose whole seconds alone fall below the range, count.
bool fits_in_nanoseconds(const Timestamp& time) {
  constexpr std::int64_t kSecond = Timestamp::kNanosPerSecond;
  const std::int64_t fraction = time.nanoseconds();
  std::int64_t nanos = 0;
  if (time.seconds() >= 0 || fraction == 0) {
    return !__builtin_mul_overflow(time.seconds(), kSecond, &nanos) &&
           !__builtin_add_overflow(nanos, fraction, &nanos);
  }
  return !__builtin_mul_overflow(time.seconds() + 1, kSecond, &nanos) &&
         !__builtin_sub_overflow(nanos, kSecond - fraction, &nanos);
}

}  // namespace

Timestamp whole_seconds(const Timestamp& time) {
  if (!fits_in_nanoseconds(time)) return time;
  return time.floor_to_seconds();
}

}  // namespace tovlane::model
