#pragma once
// The list's facade: every edit and every query of the list goes through it.
// It keeps no list in memory: each call reads the confirmed rows, replays the
// pending commands on top (the visible state) and, for an edit, appends one
// pending command. Pins are the only other thing it writes.
//
// No lock of its own: every caller holds the list lock, so the checks an
// operation makes on the visible state still hold when it writes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/base/clock.h"
#include "core/base/expected.h"
#include "core/base/random.h"
#include "core/base/timestamp.h"
#include "core/base/uuid.h"
#include "core/model/change.h"
#include "core/model/command_target.h"
#include "core/model/error.h"
#include "core/model/records.h"
#include "core/model/schedule_window.h"
#include "core/list/local_zone.h"
#include "core/model/views.h"
#include "core/model/visible.h"
#include "core/store/store.h"

namespace tovlane {

class Tovlane {
 public:
  template <class T>
  using Result = Expected<T, model::Error>;
  using Done = Result<Unit>;

  // Takes over the opened store. The clock stamps queued commands; the
  // random source makes ids and rank digits.
  static Tovlane with_store(store::Store store, std::shared_ptr<Clock> clock,
                            std::shared_ptr<RandomSource> random);

  Tovlane(Tovlane&&) noexcept = default;
  Tovlane& operator=(Tovlane&&) noexcept = default;

  // The store underneath, for the sync client and the settings of this
  // computer.
  store::Store& store() { return store_; }

  // --- Change pipeline (tovlane.cpp) ---

  // The confirmed rows with every pending command replayed in queue order.
  Result<model::Visible> visible();
  // The same with the contexts and the preferences only (no items are read
  // or replayed): all that the active context and the nudge settings need,
  // at a fraction of the cost.
  Result<model::Visible> visible_settings();
  // Appends one pending command for the target, stamped with the clock.
  Done enqueue(const model::CommandTarget& target, model::Change change);
  // A copy of the item when it exists and is not removed, else ItemNotFound.
  Result<model::Item> existing(const Uuid& id);

  // --- Items (item_operations.cpp, item_moves.cpp) ---
  // An absent context id is the default context throughout.

  Result<Uuid> add(const std::string& title, const std::optional<std::string>& description,
                   bool at_bottom, const std::optional<Uuid>& context);
  // add, placed and pinned as this computer's new-item setting says.
  Result<Uuid> add_new(const std::string& title, const std::optional<std::string>& description,
                       const std::optional<Uuid>& context);
  Done retitle(const Uuid& id, const std::string& title);
  Done describe(const Uuid& id, const std::optional<std::string>& description);
  // Completing also unpins.
  Done complete(const Uuid& id);
  Done reopen(const Uuid& id);
  // Removing also unpins.
  Done remove(const Uuid& id);
  Done snooze(const Uuid& id, Timestamp until);
  Done unsnooze(const Uuid& id);
  // `index` is a position among the other awake open items of the item's
  // context, as the user sees them at `now`.
  Done move_to(const Uuid& id, std::uint64_t index, Timestamp now);
  Done move_to_context(const Uuid& id, const std::optional<Uuid>& context);
  Result<Uuid> add_note(const Uuid& id, const std::string& text, Timestamp now);
  Done pin(const Uuid& id);
  // Succeeds for any id.
  Done unpin(const Uuid& id);

  // --- Next actions (next_action_operations.cpp) ---
  // An action id the item does not have records nothing and succeeds.

  Result<Uuid> add_action(const Uuid& item_id, const std::string& text);
  // Placed just before the current next action, so it becomes the next one.
  Result<Uuid> add_next_action(const Uuid& item_id, const std::string& text);
  Done rename_action(const Uuid& item_id, const Uuid& action_id, const std::string& text);
  Done remove_action(const Uuid& item_id, const Uuid& action_id);
  Done set_action_done(const Uuid& item_id, const Uuid& action_id, bool done);
  Done make_next_action(const Uuid& item_id, const Uuid& action_id);
  // `index` is a position among the item's other actions, done ones included.
  Done move_action(const Uuid& item_id, const Uuid& action_id, std::uint64_t index);

  // --- Contexts and preferences (context_operations.cpp) ---
  // An absent context id is the default context, whose name, colour and
  // nudge interval live in the preferences.

  Result<Uuid> create_context(const std::string& name);
  Done rename_context(const std::optional<Uuid>& context, const std::string& name);
  Done recolour_context(const std::optional<Uuid>& context, const std::string& colour);
  Done schedule_context(const Uuid& context, const std::vector<schedule::Window>& schedule);
  Done set_context_nudge(const std::optional<Uuid>& context,
                         std::optional<std::uint32_t> minutes);
  Done remove_context(const Uuid& context);
  // Drops the by-hand context switch, if any.
  Done follow_schedule();
  Done set_nudge_interval(std::uint32_t minutes);
  Done set_nudge_sound(bool sound);

  // --- Queries and export (list_queries.cpp, markdown_export.cpp) ---
  // Each builds the visible state once and changes nothing; `now` is an
  // instant, `zone` the local time zone that schedules and export times
  // are read in.

  // The by-hand switch while in force, else the schedules' choice.
  Result<std::optional<Uuid>> active_context(Timestamp now, const LocalZone& zone);
  Result<model::Preferences> preferences();
  // The items pinned on this computer that are open.
  Result<std::unordered_set<Uuid>> pinned_items();
  // The interval while the context is active; 0 = no nudges.
  Result<std::uint32_t> nudge_minutes(const std::optional<Uuid>& context);
  // Rank order; snoozed until exactly now counts as awake.
  Result<std::vector<model::Item>> awake_items_in(const std::optional<Uuid>& context,
                                                  Timestamp now);
  // Soonest to wake first.
  Result<std::vector<model::Item>> snoozed_items_in(const std::optional<Uuid>& context,
                                                    Timestamp now);
  // Most recently completed first.
  Result<std::vector<model::Item>> completed_items_in(const std::optional<Uuid>& context);
  // Open items of every context whose snooze ends after `from` and at or
  // before `to`, soonest first.
  Result<std::vector<model::Item>> items_waking_between(Timestamp from, Timestamp to);
  // The default context first, then the live contexts.
  Result<std::vector<model::ContextView>> contexts();
  // The whole panel state, from one visible state.
  Result<model::Snapshot> snapshot(Timestamp now, const LocalZone& zone);
  // Settings of this computer: they record no change.
  Result<model::NewItems> new_items();
  Done set_new_items(const model::NewItems& new_items);
  Result<model::Usage> usage();
  Done set_usage(const model::Usage& usage);
  // The whole list as Markdown, times written in `zone`.
  Result<std::string> export_markdown(const LocalZone& zone);

 private:
  enum class Scope { Everything, ContextsAndPreferences };
  enum class ActionPlace { Last, Next };
  Result<model::Visible> build_visible(Scope scope);
  // add_action and add_next_action check alike and differ only in the rank.
  Result<Uuid> add_action_at(const Uuid& item_id, const std::string& text, ActionPlace place);

  Tovlane(store::Store store, std::shared_ptr<Clock> clock, std::shared_ptr<RandomSource> random)
      : store_(std::move(store)), clock_(std::move(clock)), random_(std::move(random)) {}

  // A new random (version 4) id.
  Uuid new_id() { return Uuid::random(*random_); }

  // Queues a change aimed at the item.
  Done enqueue_for_item(const Uuid& id, model::Change change) {
    return enqueue(model::CommandTarget::item(id), std::move(change));
  }

  store::Store store_;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<RandomSource> random_;
};

}  // namespace tovlane
