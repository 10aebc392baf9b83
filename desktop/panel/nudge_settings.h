#pragma once
// Keeping the Nudges submenu and the nudge schedule in step with the list, in
// two steps: work the settings out while holding `Lists`, apply them after
// releasing it (a menu change waits for the main thread, which may itself be
// waiting for `Lists`).
#include <cstdint>
#include <optional>
#include <string>

#include "core/base/timestamp.h"
#include "core/list/local_zone.h"
#include "core/list/tovlane.h"
#include "core/model/visible.h"
#include "desktop/framework/app.h"

namespace tovlane::desktop {

struct NudgeSettings {
  std::string context_name;          // the active context's; empty when it is not listed
  std::uint32_t minutes = 0;         // the active context's interval; 0 = no nudges
  std::uint32_t default_minutes = 0; // the list-wide interval
  bool sound_on = false;
  bool operator==(const NudgeSettings&) const = default;
};

// Caller holds `Lists`. None when a query fails.
std::optional<NudgeSettings> nudge_settings(Tovlane& list, Timestamp now, const LocalZone& zone);
// The same from a visible state the caller has read already.
NudgeSettings nudge_settings(const model::Visible& visible, Timestamp now, const LocalZone& zone);
// The same at the current time in the system's local zone.
std::optional<NudgeSettings> nudge_settings(Tovlane& list);

// "Work: nudges about every 30 minutes".
std::string nudge_current_text(const NudgeSettings& settings);

// Caller does not hold `Lists`. Nothing happens for none. Requires Nudges to
// be registered.
void apply_nudge_settings(App& app, const std::optional<NudgeSettings>& settings);

}  // namespace tovlane::desktop
