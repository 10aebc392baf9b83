#pragma once
// The list's facade: every edit and every query of the list goes through it.
// The list it answers from is the visible state: the confirmed rows with the
// pending commands replayed on top. An edit appends one pending command (pins
// and this computer's settings are the only other things it writes).
//
// The facade keeps the visible state it last built, tagged with the store's
// write generation. A read at the same generation answers from it; any other
// write (the sync client's, a raw statement, another connection) moves the
// generation, and the next read builds it again from the database. The
// facade's own edits replay their command onto the kept state once it is
// committed, so an edit costs one append, never a rebuild.
//
// No lock of its own: every caller holds the list lock, so the checks an
// operation makes on the visible state still hold when it writes.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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
#include "core/model/pending_command.h"
#include "core/model/records.h"
#include "core/model/schedule_window.h"
#include "core/list/local_zone.h"
#include "core/model/views.h"
#include "core/model/visible.h"
#include "core/store/store.h"

namespace tovlane {

// What adopting a new session did: emptied the local list (it belonged to
// another account), and the session it replaced, whose refresh token the
// caller revokes.
struct Adoption {
  bool list_reset = false;
  std::optional<model::Session> replaced;
};

// The session an exchange with the servers may use, once any account change
// cut short was settled: none when signed out.
struct SettledAccount {
  std::optional<model::Session> session;
  // An adoption ended between its credential write and its list change was
  // finished: the list was emptied for the new account.
  bool list_reset = false;
  // A session of another account than the list's was removed (its refresh
  // token is the caller's to revoke); the list stays.
  std::optional<model::Session> signed_out;
};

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

  // A copy of the confirmed rows with every pending command replayed in
  // queue order.
  Result<model::Visible> visible();
  // The same with the contexts and the preferences only: all that the
  // active context and the nudge settings need, without copying the items.
  Result<model::Visible> visible_settings();
  // Appends one pending command for the target, stamped with the clock.
  Done enqueue(const model::CommandTarget& target, model::Change change);
  // A copy of the item when it exists and is not removed, else ItemNotFound.
  Result<model::Item> existing(const Uuid& id);
  // How many times the visible state was built from the database, for tests
  // and benchmarks that check the kept state is used.
  std::uint64_t rebuilds() const { return rebuilds_; }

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
  // Each reads the visible state once and changes nothing; `now` is an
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

  // --- Account (account_operations.cpp) ---
  // The session lives in the credential store and reaches it only after the
  // transaction that changes it commits; the list account, the pending
  // sign-in request and the cursor are rows of the database.

  Result<std::optional<model::Session>> session();
  // The same from the credential item's text, read beforehand from
  // store().credentials() without the list lock: the credential store may
  // wait for the user (an unlock prompt).
  Result<std::optional<model::Session>> session_from_item(std::optional<std::string> item);
  Result<std::optional<model::ListAccount>> list_account();
  Result<std::optional<model::SignInRequest>> sign_in_request();
  // Replaces any pending request with one for the address, trimmed and
  // lower-cased.
  Done record_sign_in_request(std::string_view address, Timestamp now);
  // Stores a (refreshed) session; the first one with an account id also
  // records the list's account, and an account stored before stays.
  Done store_session(const model::Session& session);
  // Removes the session and the cursor, keeping the list, the queue and the
  // list account. Returns the removed session for its refresh token to be
  // revoked; none when there was none or it could not be read (it is
  // cleared all the same).
  Result<std::optional<model::Session>> sign_out();
  // Makes `session` this device's session: backs the database up in
  // `app_data_dir` first (named for `now`), then, in one transaction,
  // empties the list when it belongs to another account, clears the pending
  // request and records the new list account. The session reaches the
  // credential store before the transaction, and is taken back when the
  // transaction fails (removed, when the credential store refuses it back).
  // A failure changes nothing else.
  Result<Adoption> adopt_session(const model::Session& session, const std::filesystem::path& app_data_dir,
                                 Timestamp now);
  // Brings the session and the list to agree before anything is exchanged:
  // an adoption cut short after its credential write is finished (the list
  // emptied when it belonged to another account, the request cleared, the
  // new list account recorded), one cut short before it is dropped, and a
  // session of another account than the list's without such an adoption is
  // signed out, keeping the list.
  Result<SettledAccount> settle_account();

 private:
  enum class ActionPlace { Last, Next };
  // The visible state as last built and the generation it stands for.
  struct Kept {
    model::Visible visible;
    store::WriteGeneration generation;
  };
  // Commands queued inside a facade transaction, replayed once it commits.
  struct HeldReplays {
    std::int64_t writes_at_start = 0;
    std::vector<model::PendingCommand> commands;
  };

  Result<model::Visible> build_visible();
  // The kept visible state, built again first when the store's generation
  // moved. Valid until the next call into the facade; never changed by the
  // caller.
  Result<const model::Visible*> kept_visible();
  // Replays commands that the store committed onto the kept state, when it
  // was current just before they were written (`writes_before`); otherwise
  // drops it.
  void replay_committed(std::span<const model::PendingCommand> commands,
                        std::int64_t writes_before);
  // Runs `work` (a store write that leaves the visible state as it is: pins,
  // settings of this computer) keeping the kept state current.
  template <class Work>
  auto beside_visible(Work work);
  // Runs `work` in one store transaction. The commands it queues reach the
  // kept state only if the transaction commits.
  template <class Work>
  auto in_transaction(Work work);
  // Finishes or drops a recorded account change, judged by the stored
  // session; true when it emptied the list.
  Result<bool> settle_account_change(const model::AccountChange& change, const std::optional<model::Session>& session);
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
  std::unique_ptr<Kept> kept_;
  std::optional<HeldReplays> held_;
  std::uint64_t rebuilds_ = 0;
};

template <class Work>
auto Tovlane::beside_visible(Work work) {
  const std::int64_t before = store_.writes();
  auto result = work();
  if (kept_ && kept_->generation.writes == before) kept_->generation.writes = store_.writes();
  return result;
}

template <class Work>
auto Tovlane::in_transaction(Work work) {
  // Cleared on every way out, so commands of a failed transaction are
  // never replayed.
  struct Release {
    std::optional<HeldReplays>& held;
    ~Release() { held.reset(); }
  } release{held_};
  held_.emplace(HeldReplays{store_.writes(), {}});
  auto result = store_.in_transaction([&](store::Store&) { return work(); });
  // A failed transaction was rolled back, which moved the generation: the
  // kept state stays as it was and the next read builds it again.
  if (result.ok()) replay_committed(held_->commands, held_->writes_at_start);
  return result;
}

}  // namespace tovlane
