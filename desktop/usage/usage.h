#pragma once
// Usage events as the rest of the app records them. Reporting itself comes
// with the usage service; until then an event is dropped.
#include <string>

#include "desktop/framework/app.h"

namespace tovlane::desktop::usage {

// Where an update failed: fetching and checking it, or putting it in place.
enum class UpdateStage { download, install };

struct UsageEvent {
  enum class Kind { UpdateFailed };

  Kind kind = Kind::UpdateFailed;
  std::string version;                       // UpdateFailed only: the update's version
  UpdateStage stage = UpdateStage::download;  // UpdateFailed only

  static UsageEvent update_failed(std::string version, UpdateStage stage) {
    return UsageEvent{Kind::UpdateFailed, std::move(version), stage};
  }

  bool operator==(const UsageEvent&) const = default;
};

// Starts usage reporting; returns at once and cannot fail.
void start(App& app);
// Sends one event while sharing is on; never waits and never fails.
void record(App& app, const UsageEvent& event);

}  // namespace tovlane::desktop::usage
