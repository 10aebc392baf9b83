#include "desktop/usage/device.h"

namespace tovlane::desktop::usage {

bool DeviceCell::fill(Device device) {
  auto owned = std::make_unique<const Device>(std::move(device));
  const Device* empty = nullptr;
  if (!value_.compare_exchange_strong(empty, owned.get(), std::memory_order_acq_rel)) return false;
  owned.release();  // the cell owns it from now on
  return true;
}

}  // namespace tovlane::desktop::usage
