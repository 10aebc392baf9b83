#pragma once
// The usage events that can be recorded, and the name each one has on the
// wire. Only a failed update carries values of its own.
#include <string>
#include <string_view>

namespace tovlane::desktop::usage {

// Where an update failed: fetching and checking it, or putting it in place.
enum class UpdateStage { download, install };

struct UsageEvent {
  enum class Kind {
    AppLaunched,
    DailyUse,
    WheelOpened,
    ItemSnoozed,
    NoteAdded,
    NextActionAdded,
    ContextSwitched,
    UpdateInstalled,
    UpdateFailed,
  };

  Kind kind = Kind::AppLaunched;
  std::string version;                       // UpdateFailed only: the update's version
  UpdateStage stage = UpdateStage::download;  // UpdateFailed only

  static UsageEvent of(Kind kind) { return UsageEvent{kind, {}, UpdateStage::download}; }
  static UsageEvent update_failed(std::string version, UpdateStage stage) {
    return UsageEvent{Kind::UpdateFailed, std::move(version), stage};
  }

  bool operator==(const UsageEvent&) const = default;
};

// "app-launched", "daily-use", ... "update-failed".
std::string_view wire_name(UsageEvent::Kind kind);
std::string_view to_string(UpdateStage stage);

}  // namespace tovlane::desktop::usage
