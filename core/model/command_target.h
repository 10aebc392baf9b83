#pragma once
// What a queued change applies to: an item, a context or the preferences.
// A change never names its record; the target travels beside it.
#include <optional>
#include <string_view>

#include "core/base/uuid.h"
#include "core/model/change.h"

namespace tovlane::model {

class CommandTarget {
 public:
  // Stored as "item", "context", "preferences"; on the wire the id goes
  // under `itemId`, `contextId`, or nowhere.
  enum class Kind { Item, Context, Preferences };

  static CommandTarget item(Uuid id) { return CommandTarget(Kind::Item, id); }
  static CommandTarget context(Uuid id) { return CommandTarget(Kind::Context, id); }
  static CommandTarget preferences() { return CommandTarget(Kind::Preferences, Uuid::nil()); }

  // The target as the store keeps it (kind text and id); a preferences target
  // takes no id (the store writes the nil UUID). None for an unknown kind.
  static std::optional<CommandTarget> from_stored(std::string_view kind_text, Uuid id);

  Kind kind() const { return kind_; }
  // The item's or context's id; the nil UUID for the preferences.
  const Uuid& id() const { return id_; }
  std::string_view kind_text() const { return to_string(kind_); }

  static std::string_view to_string(Kind kind);

  friend bool operator==(const CommandTarget&, const CommandTarget&) = default;

 private:
  CommandTarget(Kind kind, Uuid id) : kind_(kind), id_(id) {}

  Kind kind_;
  Uuid id_;
};

// The kind of target every operation queues this change with: item changes
// (addItem to removeAction), context changes (createContext to
// removeContext), preference changes (renameDefaultContext onwards).
CommandTarget::Kind target_kind(const Change& change);

}  // namespace tovlane::model
