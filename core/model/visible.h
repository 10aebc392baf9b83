#pragma once
// The list as the user sees it now: the confirmed records with every pending
// change replayed onto them. Nothing here is indexed: the queries sort what
// they take from it.
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/base/expected.h"
#include "core/base/timestamp.h"
#include "core/base/uuid.h"
#include "core/model/error.h"
#include "core/model/records.h"

namespace tovlane::model {

struct Visible {
  Preferences preferences;
  // Every known record, tombstones included, keyed by its own id. The maps
  // are unordered: every list taken from them is sorted before it is given out.
  std::unordered_map<Uuid, Item> items;
  std::unordered_map<Uuid, Context> contexts;

  bool operator==(const Visible&) const = default;

  // The item's effective context: its contextId while that names a live
  // context, otherwise the default context (absent). The item is not rewritten.
  std::optional<Uuid> context_of(const Item& item) const;

  // A copy of the live context, or ContextNotFound (removed ones included).
  Expected<Context, Error> live_context(const Uuid& id) const;

  // Copies of the live contexts by lower-cased name, ties by id.
  std::vector<Context> live_contexts() const;

  // Copies of the open items whose effective context is `context` (absent =
  // the default context), snoozed ones included, in rank order.
  std::vector<Item> open_items_in(const std::optional<Uuid>& context) const;

  // Copies of the completed items of the context, most recently completed
  // first, those without a completion time last, ties in rank order.
  std::vector<Item> completed_items_in(const std::optional<Uuid>& context) const;

  // open_items_in without the items snoozed past `now` (snoozed until exactly
  // now is awake), in rank order.
  std::vector<Item> awake_items_in(const std::optional<Uuid>& context, const Timestamp& now) const;

 private:
  template <class Keep>
  std::vector<Item> items_where(Keep keep) const;
};

// A copy of the item when it exists and is not removed (whatever its status
// and context), else ItemNotFound.
Expected<Item, Error> existing_in(const Visible& visible, const Uuid& id);

}  // namespace tovlane::model
