/*
 * Builds the pushed object of one command. to_value turns the change into a JSON object and sorts
 * the command's id and the target's id in among its keys; both forms of serialize go through it.
 */
#include "core/model/wire_command.h"

#include <utility>

#include "core/model/change_json.h"
#include "core/model/sorted_object.h"

namespace tovlane::model {

WireCommand WireCommand::from(const PendingCommand& pending) {
  return WireCommand{pending.id, pending.target, pending.change};
}

WireCommand WireCommand::from(PendingCommand&& pending) {
  return WireCommand{pending.id, pending.target, std::move(pending.change)};
}

Expected<json::Value, JsonError> WireCommand::to_value() const {
  json::Value object = model::to_value(change);
  // Every change gives an object; the check guards the flattening below.
  if (!object.is_object()) return fail(JsonError{"a change is an object"});
  insert_sorted(object, "id", json::Value::string(id.to_string()));
  switch (target.kind()) {
    case CommandTarget::Kind::Item:
      insert_sorted(object, "itemId", json::Value::string(target.id().to_string()));
      break;
    case CommandTarget::Kind::Context:
      insert_sorted(object, "contextId", json::Value::string(target.id().to_string()));
      break;
    // Nothing is added here: a contextId in such an object comes from the change itself, as with
    // switchContext.
    case CommandTarget::Kind::Preferences:
      break;
  }
  return object;
}

Expected<Unit, JsonError> WireCommand::serialize(json::Writer& writer) const {
  // The whole value is built before the writer is touched, so a failed conversion leaves no
  // partial text.
  auto value = to_value();
  TOVLANE_TRY(value);
  write_value(writer, *value);
  return Unit{};
}

Expected<std::string, JsonError> WireCommand::serialize() const {
  json::Writer writer;
  TOVLANE_TRY(serialize(writer));
  return writer.take();
}

}  // namespace tovlane::model
