#pragma once
// A zone whose clocks change once, at a given instant, from one UTC offset to
// another: enough to show how wall times around any jump are resolved.
#include <cstdint>

#include "core/base/timestamp.h"
#include "core/list/local_zone.h"

namespace tovlane::testing {

class JumpZone final : public LocalZone {
 public:
  JumpZone(Timestamp at, std::int64_t offset_before, std::int64_t offset_after)
      : at_(at), before_(offset_before), after_(offset_after) {}

  std::int64_t utc_offset_at(Timestamp instant) const override {
    return instant < at_ ? before_ : after_;
  }

 private:
  Timestamp at_;
  std::int64_t before_;
  std::int64_t after_;
};

}  // namespace tovlane::testing
