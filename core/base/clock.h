#pragma once
// Injectable time: production code reads a Clock so tests can set the time.
#include <cstdint>
#include <mutex>

#include "core/base/timestamp.h"

namespace tovlane {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Timestamp now() = 0;
};

// The system's real-time clock (UTC).
class SystemClock final : public Clock {
 public:
  Timestamp now() override;
};

// A clock that only moves when told to; safe to share between threads.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(Timestamp start = Timestamp()) : now_(start) {}

  Timestamp now() override;
  void set(Timestamp now);
  void advance_seconds(std::int64_t seconds);

 private:
  std::mutex mutex_;
  Timestamp now_;
};

}  // namespace tovlane
