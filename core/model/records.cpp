/*
 * Remembers the running version for usage reporting and gives the fixed words for statuses and
 * placements.
 */
#include "core/model/records.h"

namespace tovlane::model {

bool Usage::note_version(std::string_view version) {
  // Compared before the overwrite below; the first version noted yields false.
  const bool changed = last_version.has_value() && *last_version != version;
  last_version = std::string(version);
  return changed;
}

std::string_view to_string(Status status) { return status == Status::Open ? "open" : "completed"; }

std::string_view to_string(Placement placement) { return placement == Placement::Top ? "top" : "bottom"; }

}  // namespace tovlane::model
