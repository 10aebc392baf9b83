/*
 * Answers the queries on a Visible by scanning its maps and copying out the records that match.
 * The list queries of items share items_where: a predicate picks by removal, status and effective
 * context, and a sort from ordering.h then gives the result its order. context_of decides the
 * context for all of them, so an item whose context is removed or unknown turns up in the default
 * list.
 */
#include "core/model/visible.h"

#include "core/model/ordering.h"

namespace tovlane::model {

std::optional<Uuid> Visible::context_of(const Item& item) const {
  if (!item.context_id) return std::nullopt;
  const auto found = contexts.find(*item.context_id);
  if (found == contexts.end() || found->second.removed) return std::nullopt;
  return item.context_id;
}

Expected<Context, Error> Visible::live_context(const Uuid& id) const {
  const auto found = contexts.find(id);
  if (found == contexts.end() || found->second.removed) return fail(Error::context_not_found(id));
  return found->second;
}

std::vector<Context> Visible::live_contexts() const {
  std::vector<Context> live;
  for (const auto& [id, context] : contexts) {
    if (!context.removed) live.push_back(context);
  }
  sort_contexts(live);
  return live;
}

// One pass over the items, copying only the kept ones.
template <class Keep>
std::vector<Item> Visible::items_where(Keep keep) const {
  // The template can be defined in this file because only the members below use it.
  std::vector<Item> kept;
  for (const auto& [id, item] : items) {
    if (keep(item)) kept.push_back(item);
  }
  return kept;
}

std::vector<Item> Visible::open_items_in(const std::optional<Uuid>& context) const {
  // The context is compared last, so the lookup in contexts is skipped for items the field tests
  // already refuse. Two absent contexts compare equal, which is how std::nullopt selects the
  // default list.
  std::vector<Item> open = items_where([&](const Item& item) {
    return !item.removed && item.status == Status::Open && context_of(item) == context;
  });
  sort_by_rank(open);
  return open;
}

std::vector<Item> Visible::completed_items_in(const std::optional<Uuid>& context) const {
  std::vector<Item> completed = items_where([&](const Item& item) {
    return !item.removed && item.status == Status::Completed && context_of(item) == context;
  });
  sort_by_completion(completed);
  return completed;
}

std::vector<Item> Visible::awake_items_in(const std::optional<Uuid>& context,
                                          const Timestamp& now) const {
  std::vector<Item> awake = items_where([&](const Item& item) {
    return !item.removed && item.status == Status::Open && context_of(item) == context &&
           (!item.snoozed_until || *item.snoozed_until <= now);
  });
  sort_by_rank(awake);
  return awake;
}

Expected<Item, Error> existing_in(const Visible& visible, const Uuid& id) {
  const auto found = visible.items.find(id);
  if (found == visible.items.end() || found->second.removed) return fail(Error::item_not_found(id));
  return found->second;
}

}  // namespace tovlane::model
