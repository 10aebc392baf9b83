#pragma once
// One change in the device's queue of edits, bound to its target and to the
// facts of its queueing. Only the facade makes new ones; the store keeps them
// in queue order; every read of the list replays them.
#include <cstdint>
#include <optional>

#include "core/base/timestamp.h"
#include "core/base/uuid.h"
#include "core/model/change.h"
#include "core/model/command_target.h"

namespace tovlane::model {

struct PendingCommand {
  Uuid id;  // a new version 4 UUID; the command's id in the store and on the wire
  CommandTarget target = CommandTarget::preferences();
  Change change;
  // The server version at which the server applied the pushed command;
  // absent until then.
  std::optional<std::int64_t> applied_version;
  // When it was queued, at full precision (replay's completion time of a
  // completeItem); absent only when the store holds no time for it.
  std::optional<Timestamp> queued_at;

  bool operator==(const PendingCommand&) const = default;
};

}  // namespace tovlane::model
