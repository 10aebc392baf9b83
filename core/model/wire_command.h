#pragma once
// What is pushed to the server for one pending command: one flat object in
// which the change's keys stand beside the command's `id` and its target's
// `itemId` or `contextId`, every key (nested ones included) in ascending byte
// order:
//   {"contextId":null,"description":null,"id":"…","itemId":"…","rank":"U","title":"Pay rent","type":"addItem"}
// The queue time and the applied version never leave the device.
#include <string>

#include "core/base/expected.h"
#include "core/base/json_error.h"
#include "core/base/json_value.h"
#include "core/base/json_writer.h"
#include "core/base/uuid.h"
#include "core/model/change.h"
#include "core/model/command_target.h"
#include "core/model/pending_command.h"

namespace tovlane::model {

struct WireCommand {
  Uuid id;
  CommandTarget target = CommandTarget::preferences();
  Change change;

  // Copies the id, the target and the change; the pending command is left as it is.
  static WireCommand from(const PendingCommand& pending);
  // Takes the change over instead of copying it.
  static WireCommand from(PendingCommand&& pending);

  // The wire object as a value (keys sorted).
  Expected<json::Value, JsonError> to_value() const;
  // Appends the wire object to `writer` (e.g. as one element of the pushed
  // array). On failure nothing is written.
  Expected<Unit, JsonError> serialize(json::Writer& writer) const;
  // The wire object as compact text.
  Expected<std::string, JsonError> serialize() const;

  bool operator==(const WireCommand&) const = default;
};

}  // namespace tovlane::model
