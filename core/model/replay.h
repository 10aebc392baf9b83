#pragma once
// Replay: the next state of one item, one context or the preferences after
// one change. The visible list is the confirmed records with every pending
// change replayed in queue order.
//
// Replay validates nothing (every check happens before a change is
// recorded), never changes a tombstone, never alters an id or a version, and
// applying one change twice in a row gives what applying it once gives.
#include <optional>

#include "core/base/uuid.h"
#include "core/model/change.h"
#include "core/model/records.h"

namespace tovlane::model {

// `id` is the command's target; an addItem with no existing item creates the
// item under it. Any other change to a missing item leaves none.
std::optional<Item> replay_item(std::optional<Item> existing, const Uuid& id, const Change& change);

// As replay_item, for contexts: only createContext creates one.
std::optional<Context> replay_context(std::optional<Context> existing, const Uuid& id,
                                      const Change& change);

Preferences replay_preferences(Preferences preferences, const Change& change);

}  // namespace tovlane::model
