// Moving an item within its context and into another context.
#include <algorithm>
#include <string_view>
#include <utility>

#include "core/list/tovlane.h"
#include "core/model/rank.h"

namespace tovlane {

Tovlane::Done Tovlane::move_to(const Uuid& id, std::uint64_t index, Timestamp now) {
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  const model::Visible& visible = **kept;
  auto item = model::existing_in(visible, id);
  if (!item) return fail(std::move(item).error());

  // The index counts what the user sees: awake open items, without this one.
  std::vector<model::Item> others = visible.awake_items_in(visible.context_of(*item), now);
  std::erase_if(others, [&](const model::Item& other) { return other.id == id; });
  const std::uint64_t n = others.size();

  // An index past the end means "after the last". With others A and E, index 99 gives m = 2, so
  // lower is E and upper stays empty; index 1 gives lower A and upper E. Both are views into
  // `others`, which has to outlive the call to between.
  const std::uint64_t m = std::min<std::uint64_t>(index, n);
  std::optional<std::string_view> lower;
  std::optional<std::string_view> upper;
  if (m >= 1) lower = others[m - 1].rank;
  if (index < n) upper = others[index].rank;

  // An open side always fits. Both comparisons are strict, so an item that shares its rank with a
  // neighbour gets a new rank instead of counting as in place.
  const bool after_lower = !lower || *lower < item->rank;
  const bool before_upper = !upper || item->rank < *upper;
  if (after_lower && before_upper) return Unit{};
  return enqueue_for_item(id, model::ReprioritiseItem{rank::between(lower, upper, *random_)});
}

Tovlane::Done Tovlane::move_to_context(const Uuid& id, const std::optional<Uuid>& context) {
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  const model::Visible& visible = **kept;
  auto item = model::existing_in(visible, id);
  if (!item) return fail(std::move(item).error());
  if (context) {
    auto live = visible.live_context(*context);
    if (!live) return fail(std::move(live).error());
  }
  // An item of a removed context already counts as the default context's.
  if (visible.context_of(*item) == context) return Unit{};

  // The new rank has no upper bound, so the item lands after the last open one, or anywhere in an
  // empty context. `last` views a rank inside `open`, so `open` has to live until between returns.
  const std::vector<model::Item> open = visible.open_items_in(context);
  std::optional<std::string_view> last;
  if (!open.empty()) last = open.back().rank;
  return enqueue_for_item(
      id, model::MoveItemToContext{context, rank::between(last, std::nullopt, *random_)});
}

}  // namespace tovlane
