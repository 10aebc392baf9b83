#pragma once
// Desktop coordinates: top-left corners, y growing downward.
#include <cstdint>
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
