// Next actions of an item. The item keeps its actions in rank order; the
// first one not done is the current next action. An action id the item does
// not have is not an error: nothing changes.
#include <algorithm>
#include <string_view>
#include <utility>

#include "core/list/tovlane.h"
#include "core/model/limits.h"
#include "core/model/next_action_rank.h"
#include "core/model/normalise.h"
#include "core/model/rank.h"

namespace tovlane {
namespace {

using model::Action;
using model::Error;

// The pointer points into the item's own action list, so it holds only while that item stays alive
// and its list unchanged. Null means no action has the id, which the callers below turn into
// success with nothing queued.
const Action* find_action(const model::Item& item, const Uuid& action_id) {
  const auto found = std::find_if(item.actions.begin(), item.actions.end(),
                                  [&](const Action& action) { return action.id == action_id; });
  return found == item.actions.end() ? nullptr : &*found;
}

}  // namespace

Tovlane::Result<Uuid> Tovlane::add_action(const Uuid& item_id, const std::string& text) {
  return add_action_at(item_id, text, ActionPlace::Last);
}

Tovlane::Result<Uuid> Tovlane::add_next_action(const Uuid& item_id, const std::string& text) {
  return add_action_at(item_id, text, ActionPlace::Next);
}

// Shared by both ways of adding, which differ only in the rank they ask for. The text is checked
// before the item is looked up, so blank text for an unknown item reports the text error.
Tovlane::Result<Uuid> Tovlane::add_action_at(const Uuid& item_id, const std::string& text,
                                             ActionPlace place) {
  auto clean = model::normalise_action(text);
  if (!clean) return fail(std::move(clean).error());
  auto item = existing(item_id);
  if (!item) return fail(std::move(item).error());
  // Done actions count too, and the test comes before adding: at the limit, the next add is
  // refused.
  if (item->actions.size() >= model::limits::kActionsPerItem) {
    return fail(Error(Error::Kind::TooManyActions));
  }
  std::string rank;
  if (place == ActionPlace::Next) {
    // No id is passed because the new action is not in the list yet; make_next_action passes the
    // id of the one it moves.
    rank = model::rank_before_next(item->actions, std::nullopt, *random_);
  } else {
    // After every other action, done ones included.
    std::optional<std::string_view> last;
    // The list is in rank order, so the back holds the highest rank. The view borrows that string
    // from the item, which must outlive the call to between. An empty list leaves both bounds
    // absent.
    if (!item->actions.empty()) last = item->actions.back().rank;
    rank = rank::between(last, std::nullopt, *random_);
  }
  const Uuid action_id = new_id();
  TOVLANE_TRY(
      enqueue_for_item(item_id, model::AddAction{action_id, std::move(*clean), std::move(rank)}));
  return action_id;
}

Tovlane::Done Tovlane::rename_action(const Uuid& item_id, const Uuid& action_id,
                                     const std::string& text) {
  auto clean = model::normalise_action(text);
  if (!clean) return fail(std::move(clean).error());
  auto item = existing(item_id);
  if (!item) return fail(std::move(item).error());
  const Action* action = find_action(*item, action_id);
  // Compares with the normalised text, so " step D " against "step D" queues nothing.
  if (!action || action->text == *clean) return Unit{};
  return enqueue_for_item(item_id, model::RenameAction{action_id, std::move(*clean)});
}

Tovlane::Done Tovlane::remove_action(const Uuid& item_id, const Uuid& action_id) {
  auto item = existing(item_id);
  if (!item) return fail(std::move(item).error());
  if (!find_action(*item, action_id)) return Unit{};
  return enqueue_for_item(item_id, model::RemoveAction{action_id});
}

Tovlane::Done Tovlane::set_action_done(const Uuid& item_id, const Uuid& action_id, bool done) {
  auto item = existing(item_id);
  if (!item) return fail(std::move(item).error());
  const Action* action = find_action(*item, action_id);
  if (!action || action->done == done) return Unit{};
  if (done) return enqueue_for_item(item_id, model::CompleteAction{action_id});
  return enqueue_for_item(item_id, model::ReopenAction{action_id});
}

// A done action is left alone, not reopened, and the action that is already the first open one
// stays where it is.
Tovlane::Done Tovlane::make_next_action(const Uuid& item_id, const Uuid& action_id) {
  auto item = existing(item_id);
  if (!item) return fail(std::move(item).error());
  const Action* action = find_action(*item, action_id);
  if (!action || action->done) return Unit{};
  const auto next = std::find_if(item->actions.begin(), item->actions.end(),
                                 [](const Action& other) { return !other.done; });
  if (next != item->actions.end() && next->id == action_id) return Unit{};
  std::string rank = model::rank_before_next(item->actions, action_id, *random_);
  return enqueue_for_item(item_id, model::MoveAction{action_id, std::move(rank)});
}

// The index is a position among the other actions, done ones included, and any index past their
// end means last.
Tovlane::Done Tovlane::move_action(const Uuid& item_id, const Uuid& action_id,
                                   std::uint64_t index) {
  auto item = existing(item_id);
  if (!item) return fail(std::move(item).error());
  const Action* action = find_action(*item, action_id);
  if (!action) return Unit{};

  std::vector<const Action*> others;
  for (const Action& other : item->actions) {
    // Comparing addresses works because the action pointer came from this same list; looping over
    // copies would break it.
    if (&other != action) others.push_back(&other);
  }
  const std::uint64_t n = others.size();
  // With B, D and F, moving F to 7 leaves two others, so m is 2: the lower bound is D and there is
  // no upper one. Moving F to 0 gives no lower bound and B as the upper one.
  const std::uint64_t m = std::min<std::uint64_t>(index, n);
  std::optional<std::string_view> lower;
  std::optional<std::string_view> upper;
  if (m >= 1) lower = others[m - 1]->rank;
  if (index < n) upper = others[index]->rank;

  // A rank already strictly between its new neighbours needs no change: D moved to 1 sits between
  // B and F. A rank equal to a neighbour's does not count as in place.
  const bool after_lower = !lower || *lower < action->rank;
  const bool before_upper = !upper || action->rank < *upper;
  if (after_lower && before_upper) return Unit{};
  return enqueue_for_item(item_id,
                          model::MoveAction{action_id, rank::between(lower, upper, *random_)});
}

}  // namespace tovlane
