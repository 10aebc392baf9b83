#pragma once
// Desktop coordinates: top-left corners, y growing downward.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace tovlane::desktop {

struct PhysicalPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PhysicalPoint&) const = default;
};

struct PhysicalSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

struct LogicalRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const LogicalRect&) const = default;
};

// Rounds half away from zero into [low, high]; not a number gives 0 (or low
// when 0 is below it).
inline int64_t saturating_round(double value, int64_t low, int64_t high) {
  if (std::isnan(value)) return low > 0 ? low : 0;
  const double rounded = std::round(value);
  if (rounded <= static_cast<double>(low)) return low;
  if (rounded >= static_cast<double>(high)) return high;
  return static_cast<int64_t>(rounded);
}

// A logical length in physical pixels: times the scale factor, rounded half
// away from zero, saturated to the signed 32-bit range.
inline int32_t to_physical(double logical, double scale) {
  return static_cast<int32_t>(saturating_round(logical * scale, std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max()));
}

struct PhysicalRect {
  PhysicalPoint position;
  PhysicalSize size;
  bool operator==(const PhysicalRect&) const = default;
};

struct Monitor {
  std::optional<std::string> name;
  PhysicalRect frame;
  PhysicalRect work_area;  // the part not taken by panels and docks
  double scale = 1.0;
  bool operator==(const Monitor&) const = default;
};

}  // namespace tovlane::desktop
