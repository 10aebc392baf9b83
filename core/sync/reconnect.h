#pragma once
// The event stream's reconnect delays: 1, 2, 4, ... s up to a cap, each with
// up to 20 % more from a random source, so that many clients do not come
// back at the same instant. The series starts again only after a connection
// that was worth keeping (it stayed open for the cap, or carried a poke): a
// server that ends every stream at once is retried at the capped pace, not
// every second.
#include <chrono>

#include "core/base/random.h"

namespace tovlane::client {

class Reconnect {
 public:
  using Duration = std::chrono::milliseconds;

  Reconnect(Duration start, Duration cap) : start_(start), cap_(cap), current_(start) {}

  // The delay the series stands at, without jitter.
  Duration current() const { return current_; }

  // The wait before the next attempt: the current delay plus 0 to 20 % of it
  // from `random`, but at least `at_least` (a server's Retry-After, capped at
  // a day). The series then doubles, never beyond the cap.
  Duration next_wait(RandomSource& random, Duration at_least = Duration::zero());

  // A connection ended after `open_for`; `poked` when it carried a poke.
  void connection_ended(Duration open_for, bool poked);

 private:
  Duration start_;
  Duration cap_;
  Duration current_;
};

}  // namespace tovlane::client
