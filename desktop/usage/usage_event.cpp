/*
 * Maps event kinds and update stages to the texts sent on the wire. The views point at string
 * literals, so they outlive any event.
 */
#include "desktop/usage/usage_event.h"

namespace tovlane::desktop::usage {

std::string_view wire_name(UsageEvent::Kind kind) {
  using Kind = UsageEvent::Kind;
  // Without a default, a compiler that warns about unhandled enumerators points at a kind added
  // here without a name.
  switch (kind) {
    case Kind::AppLaunched: return "app-launched";
    case Kind::DailyUse: return "daily-use";
    case Kind::WheelOpened: return "wheel-opened";
    case Kind::ItemSnoozed: return "item-snoozed";
    case Kind::NoteAdded: return "note-added";
    case Kind::NextActionAdded: return "next-action-added";
    case Kind::ContextSwitched: return "context-switched";
    case Kind::UpdateInstalled: return "update-installed";
    case Kind::UpdateFailed: return "update-failed";
  }
  // Reached by a value outside the enumerators.
  return "";
}

std::string_view to_string(UpdateStage stage) { return stage == UpdateStage::download ? "download" : "install"; }

}  // namespace tovlane::desktop::usage
