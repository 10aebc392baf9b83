/*
 * Computes the waits between connection attempts from one stored delay, which next_wait doubles
 * and connection_ended puts back to the start.
 */
#include "core/sync/reconnect.h"

#include <algorithm>

#include "core/sync/syncer.h"

namespace tovlane::client {

Reconnect::Duration Reconnect::next_wait(RandomSource& random, Duration at_least) {
  const Duration delay = current_;
  // Up to a fifth more, in whole milliseconds, both ends included.
  const Duration jitter(static_cast<Duration::rep>(random.below(static_cast<std::uint64_t>(delay.count()) / 5 + 1)));
  const Duration longest_hold = std::chrono::seconds(syncer::kLongestHoldSeconds);
  current_ = std::min(current_ * 2, cap_);
  // Jitter goes on the series' delay alone: a longer server wait, up to the hold limit, is used
  // exactly.
  return std::max(delay + jitter, std::min(at_least, longest_hold));
}

void Reconnect::connection_ended(Duration open_for, bool poked) {
  if (poked || open_for >= cap_) current_ = start_;
}

}  // namespace tovlane::client
