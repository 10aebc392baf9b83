#pragma once
// What the events tell about this computer, measured once per run, and the
// write-once cell that holds it.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace tovlane::desktop::usage {

struct Device {
  std::optional<std::string> language;  // a language tag, e.g. en-GB
  std::optional<std::string> screen;    // logical width "x" height, e.g. 1512x982

  bool operator==(const Device&) const = default;
};

// Filled at most once; read without a lock from any thread. A reader sees
// either nothing or the whole device.
class DeviceCell {
 public:
  DeviceCell() = default;
  ~DeviceCell() { delete value_.load(); }
  DeviceCell(const DeviceCell&) = delete;
  DeviceCell& operator=(const DeviceCell&) = delete;

  // Fills the cell; false (and nothing changes) when it was filled before.
  bool fill(Device device);
  // The device, or none while the cell is empty.
  const Device* get() const { return value_.load(std::memory_order_acquire); }

 private:
  std::atomic<const Device*> value_{nullptr};
};

}  // namespace tovlane::desktop::usage
