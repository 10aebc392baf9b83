// The kept visible state against the database: seeded random sequences of
// every kind of write (the facade's operations, failing and no-change ones
// included, the sync client's writes straight through the store, a write of
// another connection, refused writes), each followed by a comparison of
// every answer of the facade that made them with a facade opened afresh on
// the same file.
//
// A failure names its seed; TOVLANE_KEPT_SEED=<seed> runs it again as the
// random case (KeptVisibleState.*Random*).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/base/random.h"
#include "core/list/local_zone.h"
#include "core/list/tovlane.h"
#include "core/model/records_json.h"
#include "core/model/views.h"
#include "core/store/memory_credential_store.h"
#include "core/store/testing/confirmed_rows.h"

namespace tovlane {
namespace {

// Steps for each seed. Every step is followed by a full comparison, so the cost of the test grows
// with this number and with the size of the list.
constexpr int kSteps = 150;
constexpr std::int64_t kStartSeconds = 1741006800;  // a Monday, 09:00 UTC

// Refused writes, switched on and off by another connection: a row in
// `faults` makes every write of that kind fail inside SQLite.
constexpr const char* kFaultSchema[] = {
    "CREATE TABLE faults (kind TEXT PRIMARY KEY)",
    "CREATE TRIGGER refuse_queue BEFORE INSERT ON pending_commands "
    "WHEN EXISTS (SELECT 1 FROM faults WHERE kind = 'queue') "
    "BEGIN SELECT RAISE(ABORT, 'queue refused'); END",
    "CREATE TRIGGER refuse_pin BEFORE INSERT ON pinned_items "
    "WHEN EXISTS (SELECT 1 FROM faults WHERE kind = 'pins') "
    "BEGIN SELECT RAISE(ABORT, 'pins refused'); END",
    "CREATE TRIGGER refuse_unpin BEFORE DELETE ON pinned_items "
    "WHEN EXISTS (SELECT 1 FROM faults WHERE kind = 'pins') "
    "BEGIN SELECT RAISE(ABORT, 'pins refused'); END",
};

template <class T>
T must(Expected<T, model::Error> result) {
  // For calls that have to succeed for the run to mean anything. There is no value to return on
  // failure, so the whole test process ends here after the error is reported. Writes that a fault
  // may refuse must not go through this function.
  if (!result) {
    ADD_FAILURE() << "store call failed: " << result.error();
    std::abort();
  }
  return std::move(result).value();
}

// Runs a single statement, and an error in preparing it or in running it comes back to the caller.
// The fault steps and the server-like update rely on this to report the outcome in the history.
Expected<Unit, model::Error> run_sql(store::Store& store, const std::string& sql) {
  auto statement = store.prepare(sql);
  TOVLANE_TRY(statement);
  return statement->run();
}

// One answer as text: the value as `render` writes it, or the error.
template <class T, class Render>
std::string answer(const Expected<T, model::Error>& result, Render render) {
  // An error becomes part of the answer. Two facades that fail with the same message agree, and
  // one that fails where the other succeeds shows up as a difference.
  if (!result) return "error: " + result.error().message();
  return render(*result);
}

std::string id_text(const std::optional<Uuid>& id) { return id ? id->to_string() : "none"; }

std::string items_text(const std::vector<model::Item>& items) { return model::serialize(items); }

// Where two visible states part, for the failure message.
std::string first_difference(const model::Visible& kept, const model::Visible& fresh) {
  // Called only once the two states are known to differ. It stops at the first difference it
  // finds, in the order preferences, items, contexts.
  if (kept.preferences != fresh.preferences) {
    return "preferences: kept " + model::serialize(kept.preferences) + ", fresh " +
           model::serialize(fresh.preferences);
  }
  for (const auto& [id, item] : fresh.items) {
    auto found = kept.items.find(id);
    if (found == kept.items.end()) return "item missing from the kept state: " + model::serialize(item);
    if (found->second != item) {
      return "item: kept " + model::serialize(found->second) + ", fresh " + model::serialize(item);
    }
  }
  for (const auto& [id, context] : fresh.contexts) {
    auto found = kept.contexts.find(id);
    if (found == kept.contexts.end() || found->second != context) return "context " + id.to_string();
  }
  // The loops walk the fresh records only, so a record that exists just in the kept state is what
  // remains when none of them has returned.
  return "the kept state has records the fresh one has not";
}

// One run on a database file of its own. `list_` lives through all steps and keeps its visible
// state, `other_` is a second connection to the same file, and compare() opens a third for each
// comparison. `reference_` is the last state read by a fresh facade, from which the steps pick
// their ids. The caller wraps each step() in start_counting() and stop_counting() and then asks
// step_rebuilt() before compare().
class KeptListRun {
 public:
  // The seed starts two generators: steps_ chooses what happens, and random_ supplies ids and the
  // randomness the facade asks for.
  explicit KeptListRun(std::uint64_t seed) : steps_(seed), random_(std::make_shared<SeededRandom>(seed)) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tovlane-kept-XXXXXX").string();
    // mkdtemp replaces the X characters in the string itself, so the folder name is taken from
    // `pattern` only after the call.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    path_ = (folder_ / "tovlane.db").string();
    list_.emplace(Tovlane::with_store(open_store(), clock_, random_));
    other_.emplace(open_store());
    // SQLite refuses a trigger on a table that does not exist, so the triggers come after the
    // store has been opened. They live in the file and therefore act on every connection.
    for (const char* sql : kFaultSchema) must(run_sql(*other_, sql));
    reference_ = must(fresh().visible());
    // Built once before the first step, as start-up does.
    must(list().visible());
  }

  ~KeptListRun() {
    // Both connections are closed before their folder is deleted. The overload with an error code
    // keeps a failed deletion from throwing out of the destructor.
    list_.reset();
    other_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Runs one random step; its description for failure messages.
  std::string step() {
    advance_clock();
    // With no fault switched on, a step of the facade has to update its kept state without
    // building it again. A refused write may force a rebuild, so the rule is lifted while any
    // fault is on, and below for every step that writes behind the facade.
    kept_may_rebuild_ = !faults_.empty();
    // Out of 100 rolls, 80 go to the facade, 10 to the store, 6 to the other connection and 4 to
    // the faults.
    const int roll = static_cast<int>(below(100));
    if (roll < 80) return facade_step();
    kept_may_rebuild_ = true;
    if (roll < 90) return store_step();
    if (roll < 96) return other_connection_step();
    return fault_step();
  }

  // Compares every answer of the kept facade with a fresh one; the first
  // difference, or empty.
  std::string compare() {
    // Opened after the step, so it has nothing to go by but what the database holds now.
    Tovlane fresh_list = fresh();
    // Read before the first query, so that a rebuild caused by any of the reads below is noticed
    // at the end.
    const std::uint64_t rebuilds_before = list().rebuilds();
    auto kept_visible = list().visible();
    auto fresh_visible = fresh_list.visible();
    // The values are rendered as empty text, so this compares only success and error messages.
    // Once it passes, both succeeded or both failed alike, and checking `fresh_visible` is enough
    // before reading either value.
    if (answer(kept_visible, [](auto&) { return std::string(); }) !=
        answer(fresh_visible, [](auto&) { return std::string(); })) {
      return "visible(): one failed";
    }
    if (fresh_visible && *kept_visible != *fresh_visible) {
      return "visible(): " + first_difference(*kept_visible, *fresh_visible);
    }

    const Timestamp now = clock_->now();
    // Thirty hours reach past a snooze of one day but not one of seven, so the window can include
    // some snoozed items and leave out others.
    const Timestamp later = Timestamp::from_unix(now.seconds() + 30 * 3600, now.nanoseconds());
    // Picked from the state before this step, so it can name an item the step has just removed.
    // Both facades then have to give the same error.
    const Uuid probe = pick_item();
    // Starts with the default context and an id that names nothing. The known contexts follow when
    // the state could be read.
    std::vector<std::optional<Uuid>> contexts{std::nullopt, Uuid::random(*random_)};
    if (fresh_visible) {
      // Replaced only by a state that was read successfully and found equal. Otherwise the ids of
      // the last good one stay in use.
      reference_ = *fresh_visible;
      for (const auto& [id, context] : reference_.contexts) contexts.push_back(id);
    }
    // Each query runs on both facades with the same time, zone and probe, and gives text, so that
    // answers of different types can share one loop.
    const std::vector<std::pair<std::string, std::function<std::string(Tovlane&)>>> queries = {
        {"snapshot", [&](Tovlane& l) { return answer(l.snapshot(now, zone_), [](auto& s) { return model::serialize(s); }); }},
        {"export_markdown", [&](Tovlane& l) { return answer(l.export_markdown(zone_), [](auto& t) { return t; }); }},
        {"active_context", [&](Tovlane& l) { return answer(l.active_context(now, zone_), id_text); }},
        {"preferences", [&](Tovlane& l) { return answer(l.preferences(), [](auto& p) { return model::serialize(p); }); }},
        {"contexts", [&](Tovlane& l) {
           return answer(l.contexts(), [](auto& views) {
             std::string text;
             for (const model::ContextView& view : views) text += model::serialize(view) + "\n";
             return text;
           });
         }},
        {"pinned_items", [&](Tovlane& l) {
           return answer(l.pinned_items(), [](auto& set) {
             // The order of the set is not part of the answer, so the ids are sorted before they
             // are compared.
             std::vector<std::string> ids;
             for (const Uuid& id : set) ids.push_back(id.to_string());
             std::sort(ids.begin(), ids.end());
             std::string text;
             for (const std::string& id : ids) text += id + " ";
             return text;
           });
         }},
        {"items_waking_between", [&](Tovlane& l) {
           return answer(l.items_waking_between(now, later), [](auto items) {
             // Compared by content only, so the items are sorted by id. They are taken by value
             // because sorting changes them. The lists of a context further down are not sorted,
             // since there the order is part of the answer.
             std::sort(items.begin(), items.end(), [](auto& a, auto& b) { return a.id < b.id; });
             return items_text(items);
           });
         }},
        {"existing", [&](Tovlane& l) {
           return answer(l.existing(probe), [](auto& item) { return model::serialize(item); });
         }},
    };
    for (const auto& [name, query] : queries) {
      const std::string kept = query(list());
      const std::string fresh_answer = query(fresh_list);
      if (kept != fresh_answer) return name + ": kept\n" + kept + "\nfresh\n" + fresh_answer;
    }
    for (const std::optional<Uuid>& context : contexts) {
      const std::string which = " of " + id_text(context) + ": ";
      // Joins four answers into one text for each context. An error in one of them stands in its
      // place and does not hide the others.
      const auto per_context = [&](Tovlane& l) {
        return answer(l.awake_items_in(context, now), items_text) + "|" +
               answer(l.snoozed_items_in(context, now), items_text) + "|" +
               answer(l.completed_items_in(context), items_text) + "|" +
               answer(l.nudge_minutes(context), [](auto m) { return std::to_string(m); });
      };
      const std::string kept = per_context(list());
      const std::string fresh_answer = per_context(fresh_list);
      if (kept != fresh_answer) return "items" + which + "kept\n" + kept + "\nfresh\n" + fresh_answer;
    }
    // Catches a rebuild put off until the first read after a step, which the count taken around
    // the step itself cannot see.
    if (!kept_may_rebuild_ && list().rebuilds() != rebuilds_before) {
      return "the facade built the visible state again after its own write";
    }
    return {};
  }

  // Counts rebuilds during the step itself (a facade step must make none).
  void start_counting() { rebuilds_at_step_start_ = list().rebuilds(); }
  void stop_counting() { rebuilds_during_step_ = list().rebuilds() - rebuilds_at_step_start_; }
  // Valid only after step(), which decides whether this step may rebuild.
  bool step_rebuilt() const { return !kept_may_rebuild_ && rebuilds_during_step_ != 0; }

 private:
  Tovlane& list() { return *list_; }

  // Each store gets an empty credential store of its own; the connections share the database file
  // and nothing else.
  store::Store open_store() {
    return must(store::Store::open(path_, std::make_shared<store::MemoryCredentialStore>()));
  }
  // Has its own generator, so opening and reading it takes nothing from random_ and the ids of
  // later steps do not depend on the comparisons. It shares the clock, so both facades see the
  // same time.
  Tovlane fresh() { return Tovlane::with_store(open_store(), clock_, std::make_shared<SeededRandom>(0)); }

  // The distribution includes its upper end, hence bound - 1; a bound of 0 would wrap round to the
  // full range. The standard leaves the distribution's algorithm open, so a seed repeats a run
  // with the same standard library but not surely with another.
  std::uint64_t below(std::uint64_t bound) { return std::uniform_int_distribution<std::uint64_t>(0, bound - 1)(steps_); }
  // Returns a reference into `choices`. For a braced list that vector is gone at the end of the
  // full expression, so callers copy the result or use it up within the same expression.
  template <class T>
  const T& one_of(const std::vector<T>& choices) { return choices[below(choices.size())]; }

  // Adds 0 to 899 seconds and draws a new fraction, so that operations meet times that are not
  // whole seconds.
  void advance_clock() {
    const Timestamp now = clock_->now();
    clock_->set(Timestamp::from_unix(now.seconds() + static_cast<std::int64_t>(below(900)),
                                     static_cast<std::uint32_t>(below(1'000'000'000))));
  }

  // Ids the reference state knows (removed records included), now and then
  // one that names nothing.
  Uuid pick_item() {
    // One pick in eight, and every pick while there are no items, is an unknown id. This keeps the
    // failing paths in the mix.
    if (reference_.items.empty() || below(8) == 0) return Uuid::random(*random_);
    auto it = reference_.items.begin();
    std::advance(it, static_cast<long>(below(reference_.items.size())));
    return it->first;
  }
  std::optional<Uuid> pick_context() {
    // Of ten rolls, 0 to 2 give the default context, 3 an unknown id and 4 to 9 a known one, which
    // may have been removed.
    const std::uint64_t roll = below(10);
    if (roll < 3 || reference_.contexts.empty()) return std::nullopt;
    if (roll == 3) return Uuid::random(*random_);
    auto it = reference_.contexts.begin();
    std::advance(it, static_cast<long>(below(reference_.contexts.size())));
    return it->first;
  }
  Uuid pick_action(const Uuid& item) {
    auto found = reference_.items.find(item);
    // An item without actions, or an unknown one, gives a random id, as does one pick in six for
    // the rest.
    if (found == reference_.items.end() || found->second.actions.empty() || below(6) == 0) {
      return Uuid::random(*random_);
    }
    return one_of(found->second.actions).id;
  }
  std::string title() {
    // The choices mix good titles with ones that are refused: empty, blank, and 300 characters
    // against a limit of 200. "Buy milk" appears with and without outer spaces, so a retitle can
    // turn out to be no change.
    return one_of<std::string>({"Buy milk", "  Buy milk ", "Call the plumber", "", "   ",
                                "Ünïcödé ✓ title", "Line\nbreak", std::string(300, 'x')});
  }
  std::optional<std::string> description() {
    // The last choice is one character above the limit of 20000. The absent and the empty text
    // both lead to no description, which gives clears that change nothing.
    return one_of<std::optional<std::string>>(
        {std::nullopt, "Some details", "Some details  ", "", std::string(20001, 'd')});
  }
  Timestamp some_time() {
    const Timestamp now = clock_->now();
    // Runs from an hour ago to a week ahead, so snoozes can be over already, end during the run or
    // outlast it. The bound of 7 below has to match the number of entries. Half of the times carry
    // a fraction that storing cuts off.
    const std::int64_t offsets[] = {-3600, 0, 1, 90, 3600, 86400, 7 * 86400};
    return Timestamp::from_unix(now.seconds() + offsets[below(7)], below(2) ? 700'000'000 : 0);
  }
  std::optional<std::uint32_t> minutes() {
    return one_of<std::optional<std::uint32_t>>({std::nullopt, 0u, 15u, 45u, 5000u});
  }

  // --- Steps ---

  std::string facade_step() {
    Tovlane& l = list();
    // Weighted: adds come often enough to keep the list growing.
    switch (below(34)) {
      case 0: case 1: case 2: {
        // Drawn before the call so that the history can show the title that was used.
        const std::string t = title();
        return "add " + t + " -> " + answer(l.add(t, description(), below(2) == 0, pick_context()), id_text);
      }
      case 3: case 4: return "add_new -> " + answer(l.add_new(title(), description(), pick_context()), id_text);
      case 5: return "retitle " + done(l.retitle(pick_item(), title()));
      case 6: return "describe " + done(l.describe(pick_item(), description()));
      case 7: case 8: return "complete " + done(l.complete(pick_item()));
      case 9: return "reopen " + done(l.reopen(pick_item()));
      case 10: return "remove " + done(l.remove(pick_item()));
      case 11: return "snooze " + done(l.snooze(pick_item(), some_time()));
      case 12: return "unsnooze " + done(l.unsnooze(pick_item()));
      case 13: return "move_to " + done(l.move_to(pick_item(), below(6), clock_->now()));
      case 14: return "move_to_context " + done(l.move_to_context(pick_item(), pick_context()));
      case 15: return "add_note -> " + answer(l.add_note(pick_item(), one_of<std::string>({"A note", " ", "Two\nlines"}), clock_->now()), id_text);
      case 16: return "pin " + done(l.pin(pick_item()));
      case 17: return "unpin " + done(l.unpin(pick_item()));
      case 18: return "add_action -> " + answer(l.add_action(pick_item(), one_of<std::string>({"Step", "", "Next step"})), id_text);
      case 19: return "add_next_action -> " + answer(l.add_next_action(pick_item(), "First step"), id_text);
      case 20: {
        // Kept in a variable because the action has to be picked from the same item that the
        // operation is given.
        const Uuid item = pick_item();
        switch (below(5)) {
          case 0: return "rename_action " + done(l.rename_action(item, pick_action(item), one_of<std::string>({"Step", "Renamed"})));
          case 1: return "remove_action " + done(l.remove_action(item, pick_action(item)));
          case 2: return "set_action_done " + done(l.set_action_done(item, pick_action(item), below(2) == 0));
          case 3: return "make_next_action " + done(l.make_next_action(item, pick_action(item)));
          default: return "move_action " + done(l.move_action(item, pick_action(item), below(4)));
        }
      }
      case 21: return "create_context -> " + answer(l.create_context(one_of<std::string>({"Work", "Home", "", "Errands"})), id_text);
      case 22: return "rename_context " + done(l.rename_context(pick_context(), one_of<std::string>({"Office", "Home", " "})));
      case 23: return "recolour_context " + done(l.recolour_context(pick_context(), one_of<std::string>({"sky", "rose", "plaid"})));
      case 24: {
        // No windows, a working week, a window that runs past midnight, and one whose day 9 and
        // hour 25 do not exist.
        const std::vector<std::vector<schedule::Window>> schedules = {
            {}, {{{1, 2, 3, 4, 5}, "09:00", "17:00"}}, {{{0, 6}, "22:00", "06:00"}}, {{{9}, "25:00", "26:00"}}};
        // The operation takes a plain id, so a pick of the default context is replaced by an id
        // that names nothing.
        return "schedule_context " + done(l.schedule_context(pick_context().value_or(Uuid::random(*random_)), one_of(schedules)));
      }
      case 25: return "set_context_nudge " + done(l.set_context_nudge(pick_context(), minutes()));
      case 26: return "remove_context " + done(l.remove_context(pick_context().value_or(Uuid::random(*random_))));
      case 27: return "follow_schedule " + done(l.follow_schedule());
      case 28: return "set_nudge_interval " + done(l.set_nudge_interval(minutes().value_or(30)));
      case 29: return "set_nudge_sound " + done(l.set_nudge_sound(below(2) == 0));
      case 30: {
        // Queued directly as a command, without the checks of a facade operation, so the context
        // may be unknown or removed and the end time may already be past.
        const model::SwitchContext by_hand{pick_context(), below(2) ? std::optional<Timestamp>(some_time()) : std::nullopt};
        return "switch by hand " + done(l.enqueue(model::CommandTarget::preferences(), by_hand));
      }
      case 31: return "set_new_items " + done(l.set_new_items({below(2) ? model::Placement::Top : model::Placement::Bottom, below(2) == 0}));
      case 32: {
        model::Usage usage;
        usage.share = below(2) == 0;
        return "set_usage " + done(l.set_usage(usage));
      }
      // Only the draw of 33 gets here. A step that writes nothing must not make the facade build
      // its state again either.
      default: return "reads only " + answer(l.snapshot(clock_->now(), zone_), [](auto&) { return std::string("ok"); });
    }
  }

  // What the sync client does: confirmed rows written and pending commands
  // dropped through the store, behind the facade's back.
  std::string store_step() {
    // The facade's own store, and so its own connection. The kept state has to notice these writes
    // although no operation of the facade made them.
    store::Store& store = list().store();
    switch (below(5)) {
      case 4: {
        // The command stays in the queue but is marked as applied at version 1, so the kept state
        // has to follow a change in a pending row and not just in the number of rows.
        auto pending = must(store.pending_commands());
        if (pending.empty()) return "sync: nothing applied";
        return "sync: oldest command applied at 1 " +
               done(store.set_applied_version(pending.front().id, 1));
      }
      case 0: {
        auto pending = must(store.pending_commands());
        if (pending.empty()) return "sync: nothing to drop";
        // No confirmed row takes over what the command did, so its effect has to vanish from the
        // visible state. For a dropped add, the whole item goes.
        return "sync: drop the oldest pending command " + done(store.delete_pending(pending.front().id));
      }
      case 1: {
        model::Item item;
        item.id = Uuid::random(*random_);
        item.title = "From the server";
        // Every item from the server gets the same rank, so ties build up and both facades have to
        // order them alike.
        item.rank = "U";
        item.context_id = pick_context();
        item.version = 3;
        return "sync: confirmed item " + done(store::testing::insert_confirmed_item(store, item));
      }
      case 2:
        // Changes the row with the lowest rowid. With no confirmed items the subquery gives NULL,
        // no row matches, and the statement succeeds without changing anything.
        return "sync: confirmed row changed " +
               done(run_sql(store, "UPDATE confirmed_items SET title = 'Changed on the server', version = version + 1 "
                                   "WHERE rowid = (SELECT min(rowid) FROM confirmed_items)"));
      default: {
        model::Context context;
        context.id = Uuid::random(*random_);
        context.name = "Synced";
        context.colour = "amber";
        context.version = 2;
        return "sync: confirmed context " + done(store::testing::insert_confirmed_context(store, context));
      }
    }
  }

  std::string other_connection_step() {
    // Written through the store, which skips the facade's check that the item exists, so removed
    // and unknown ids can be pinned too.
    if (below(2) == 0) return "other connection: pin " + done(other_->set_pinned(pick_item(), true));
    model::PendingCommand command;
    command.id = Uuid::random(*random_);
    // The target may be removed or unknown as well, so the visible state has to cope with a
    // command that has no item to act on.
    command.target = model::CommandTarget::item(pick_item());
    command.change = model::RetitleItem{"Retitled elsewhere"};
    command.queued_at = clock_->now();
    return "other connection: queued retitle " + done(other_->insert_pending(command));
  }

  std::string fault_step() {
    const std::string kind = one_of<std::string>({"queue", "pins"});
    // Switches the chosen fault over: mended if it is on, switched on if it is off. `faults_`
    // mirrors the rows of the table, and step() relies on it to know whether a rebuild is allowed,
    // so both have to change together.
    if (std::find(faults_.begin(), faults_.end(), kind) != faults_.end()) {
      std::erase(faults_, kind);
      return "faults: " + kind + " mended " + done(run_sql(*other_, "DELETE FROM faults WHERE kind = '" + kind + "'"));
    }
    faults_.push_back(kind);
    // Every item pinned first, so that each completion and removal has an
    // unpin to be refused: its change must not reach the kept state.
    if (kind == "pins") {
      // Has to come before the fault is switched on, since the trigger would refuse these pins and
      // must() would end the process.
      for (const auto& [id, item] : reference_.items) must(other_->set_pinned(id, true));
    }
    return "faults: " + kind + " refused " + done(run_sql(*other_, "INSERT INTO faults VALUES ('" + kind + "')"));
  }

  static std::string done(const Expected<Unit, model::Error>& result) {
    return result ? "-> ok" : "-> " + result.error().message();
  }

  // Separate from random_, so the number of ids the facade draws inside an operation does not
  // shift the choice of later steps.
  std::mt19937_64 steps_;
  // Starts a quarter past the second, so even the first times carry a fraction.
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>(Timestamp::from_unix(kStartSeconds, 250'000'000));
  std::shared_ptr<SeededRandom> random_;
  const FixedOffsetZone zone_{3600};
  std::filesystem::path folder_;
  std::string path_;
  std::optional<Tovlane> list_;
  std::optional<store::Store> other_;
  model::Visible reference_;
  std::vector<std::string> faults_;
  // True until the first step has decided, so nothing is held against the facade before then.
  bool kept_may_rebuild_ = true;
  std::uint64_t rebuilds_at_step_start_ = 0;
  std::uint64_t rebuilds_during_step_ = 0;
};

// Runs one seed up to its first difference. Later steps would start from a kept state already
// known to be wrong, so the run ends there.
void run_seed(std::uint64_t seed) {
  SCOPED_TRACE("seed " + std::to_string(seed) + " (run it again with TOVLANE_KEPT_SEED=" + std::to_string(seed) + ")");
  KeptListRun run(seed);
  std::vector<std::string> history;
  for (int n = 0; n < kSteps; ++n) {
    run.start_counting();
    history.push_back(run.step());
    run.stop_counting();
    // A forbidden rebuild is reported without comparing, because a state built again would
    // probably match and hide it.
    const std::string difference = run.step_rebuilt() ? "the step built the visible state again" : run.compare();
    if (!difference.empty()) {
      std::string last_steps;
      // Starts five entries from the end. With 8 steps it lists 3 to 7; with 3 it starts at 0,
      // since the subtraction would wrap below zero.
      for (std::size_t k = history.size() > 5 ? history.size() - 5 : 0; k < history.size(); ++k) {
        last_steps += "  " + std::to_string(k) + ": " + history[k] + "\n";
      }
      ADD_FAILURE() << "seed " << seed << ", after step " << n << ":\n"
                    << last_steps << difference;
      return;
    }
  }
}

// Seed 0 stands for a random seed, written to the log (or the one given in
// TOVLANE_KEPT_SEED, to run a failure again).
class KeptVisibleState : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(KeptVisibleState, AnswersAsAFreshFacadeAfterEveryStep) {
  std::uint64_t seed = GetParam();
  if (seed == 0) {
    // Read only for the random case; seeds 1 to 5 ignore the variable and stay fixed.
    const char* given = std::getenv("TOVLANE_KEPT_SEED");
    seed = given ? std::stoull(given) : std::random_device()();
    std::cout << "[ kept ] random seed " << seed << std::endl;
    // Puts the seed in the test report as well, so that it can be found when the output is not
    // kept.
    RecordProperty("random_seed", std::to_string(seed));
  }
  run_seed(seed);
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeptVisibleState, ::testing::Values(1, 2, 3, 4, 5, 0),
                         [](const auto& info) {
                           // Names the case so that a filter on "Random" selects it alone, which
                           // is how a given seed is run again without the fixed ones.
                           return info.param == 0 ? std::string("Random") : "Seed" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace tovlane
