/*
 * Plays the sync server for tests: it applies pushed commands to per-account records and pages the
 * changes back out. push parses the body, applies new commands under the mutex and pokes the
 * account's streams after unlocking; stream opens the channel those pokes use, and pull returns
 * what changed after a cursor. Each stored change takes the next number of its account's
 * last_change counter, and the cursor moves along those numbers. The three handlers answer 401
 * when the bearer has no account. Tests read copies of the state or plant items directly.
 */
#include "test_peer/sync_service.h"

#include <algorithm>
#include <charconv>

#include "core/base/json_parser.h"
#include "core/base/json_writer.h"
#include "core/model/change_json.h"
#include "core/model/command_target.h"
#include "core/model/records_json.h"
#include "core/model/replay.h"
#include "core/model/schedule_window.h"
#include "test_peer/identity_service.h"
#include "test_peer/peer.h"

namespace tovlane::test_peer {

// Declared outside the unnamed namespace because SyncService::apply has it in its signature. The
// id is kept as text, the form that keys results and push counts.
struct ParsedCommand {
  std::string id;
  model::CommandTarget target = model::CommandTarget::preferences();
  model::Change change;
};

namespace {

json::Result<Uuid> read_uuid_key(const json::Value& object, std::string_view key) {
  const json::Value* value = object.find(key);
  if (value == nullptr) return fail(JsonError{"missing field `" + std::string(key) + "`"});
  return json::read_uuid(*value);
}

// A wire command: the change's own keys, "id", and the target's id under
// "itemId" or "contextId" (none for the preferences).
json::Result<ParsedCommand> read_command(const json::Value& value) {
  if (!value.is_object()) return fail(json::invalid_type(value, "a command object"));
  auto id = read_uuid_key(value, "id");
  TOVLANE_TRY(id);
  auto change = model::read_change(value);
  TOVLANE_TRY(change);
  ParsedCommand out{id->to_string(), model::CommandTarget::preferences(), *change};
  // The kind of change decides which id key is required; the other key is not looked at here.
  switch (model::target_kind(*change)) {
    case model::CommandTarget::Kind::Item: {
      auto target = read_uuid_key(value, "itemId");
      TOVLANE_TRY(target);
      out.target = model::CommandTarget::item(*target);
      break;
    }
    case model::CommandTarget::Kind::Context: {
      auto target = read_uuid_key(value, "contextId");
      TOVLANE_TRY(target);
      out.target = model::CommandTarget::context(*target);
      break;
    }
    case model::CommandTarget::Kind::Preferences:
      break;
  }
  return out;
}

json::Result<std::vector<ParsedCommand>> read_push(const std::string& body) {
  auto parsed = json::parse(body);
  TOVLANE_TRY(parsed);
  // Valid JSON that is not an object gets the same error as an object without the key. The pointer
  // refers into parsed, so parsed must outlive the read.
  const json::Value* commands = parsed->is_object() ? parsed->find("commands") : nullptr;
  if (commands == nullptr) return fail(JsonError{"missing field `commands`"});
  return json::read_array(*commands, read_command);
}

// The whole text must be a number that fits T: "5x", "" and out-of-range values give nullopt. "-1"
// is accepted for the signed cursor but not for the unsigned limit.
template <class T>
std::optional<T> parse_integer(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  T value{};
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

// A record's JSON with "changeSeq" added as its last key.
std::string with_change_seq(std::string record, std::int64_t change_seq) {
  // Relies on the record ending in its closing brace and having at least one key: {"a":1} with 7
  // becomes {"a":1,"changeSeq":7}.
  record.pop_back();  // the closing brace
  return record + ",\"changeSeq\":" + std::to_string(change_seq) + "}";
}

std::string context_json(const model::Context& context, std::int64_t change_seq) {
  json::Writer writer;
  writer.begin_object().key("id").uuid(context.id).key("name").string(context.name).key("colour").string(
      context.colour);
  writer.key("schedule");
  schedule::write(writer, context.schedule);
  writer.key("nudgeMinutes").optional(context.nudge_minutes,
                                      [](json::Writer& w, std::uint32_t minutes) { w.unsigned_integer(minutes); });
  writer.key("removed").boolean(context.removed).key("version").integer(context.version);
  writer.key("changeSeq").integer(change_seq).end_object();
  return writer.take();
}

Reply error_reply(int status, std::string_view message) {
  json::Writer writer;
  writer.begin_object().key("error").string(message).end_object();
  return Reply::json(status, writer.take());
}

std::string results_json(const std::vector<PushOutcome>& outcomes) {
  json::Writer writer;
  writer.begin_object().key("results").begin_array();
  for (const PushOutcome& outcome : outcomes) {
    writer.begin_object()
        .key("commandId").string(outcome.command_id)
        .key("outcome").string(outcome.applied ? "applied" : "rejected")
        .key("version").optional(outcome.version, [](json::Writer& w, std::int64_t v) { w.integer(v); })
        .key("reason").optional(outcome.reason, [](json::Writer& w, const std::string& r) { w.string(r); })
        .end_object();
  }
  writer.end_array().end_object();
  return writer.take();
}

// Stores `next` over `stored` when it differs; true when it did.
template <class Record>
bool store_if_changed(std::optional<std::pair<Record, std::int64_t>>& stored, Record next,
                      std::int64_t& last_change) {
  // An equal record uses up no version and no change number, so a later pull does not return it
  // again.
  if (stored && stored->first == next) return false;
  // Replaces whatever version next carried. A stored version 3 with last_change 7 becomes version
  // 4 at change 8; a first record gets version 1.
  next.version = stored ? stored->first.version + 1 : 1;
  stored = std::pair(std::move(next), ++last_change);
  return true;
}

// Returns a copy and leaves the map as it is, so callers can work on the entry and write it back
// afterwards.
template <class Map>
auto take(Map& map, const std::string& key) -> std::optional<typename Map::mapped_type> {
  auto found = map.find(key);
  if (found == map.end()) return std::nullopt;
  return found->second;
}

}  // namespace

// The handlers hold this, so the service must stay alive as long as the peer can call them.
SyncService::SyncService(Peer& peer, IdentityService& identity, Clock& clock)
    : peer_(peer), identity_(identity), clock_(clock) {
  peer.serve("POST", "/sync/commands", [this](const LoggedRequest& r) { return push(r); });
  peer.serve("GET", "/sync/changes", [this](const LoggedRequest& r) { return pull(r); });
  peer.serve("GET", "/sync/stream", [this](const LoggedRequest& r) { return stream(r); });
}

Reply SyncService::push(const LoggedRequest& request) {
  auto sub = identity_.account_of(request);
  if (!sub) return error_reply(401, "unknown bearer");
  // Done before the lock is taken, so an error here fails the whole push with 400 and no command
  // is counted or applied.
  auto commands = read_push(request.body);
  if (!commands) return error_reply(400, commands.error().message);
  std::vector<PushOutcome> outcomes;
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    Account& account = accounts_[*sub];
    for (const ParsedCommand& command : *commands) {
      // Counted before the duplicate check, so times_pushed includes resends.
      ++account.pushes[command.id];
      // A known id gets its first outcome again and is not applied twice, even within one push.
      // Rejections are remembered too: a command refused for a missing item stays refused after
      // the item appears.
      if (auto first = account.results.find(command.id); first != account.results.end()) {
        outcomes.push_back(first->second);
        continue;
      }
      PushOutcome outcome = apply(account, command, changed);
      if (outcome.applied) account.applied.push_back(command.id);
      account.results[command.id] = outcome;
      outcomes.push_back(std::move(outcome));
    }
  }
  // One poke covers the whole push, and only if a record changed. It comes after the lock is
  // released, so stream code does not run with mutex_ held.
  if (changed) peer_.streams().poke(*sub);
  return Reply::json(200, results_json(outcomes));
}

// Needs mutex_ held. It replays the command over the stored record and keeps the result if it
// differs. changed is only raised, never cleared, so it gathers over the whole push. A command
// with no effect still counts as applied and reports the unchanged version.
PushOutcome SyncService::apply(Account& account, const ParsedCommand& command, bool& changed) {
  PushOutcome outcome{command.id, true, std::nullopt, std::nullopt};
  const std::string target = command.target.id().to_string();
  auto reject = [&](std::string reason) {
    outcome.applied = false;
    outcome.reason = std::move(reason);
    return outcome;
  };
  switch (command.target.kind()) {
    case model::CommandTarget::Kind::Item: {
      auto stored = take(account.items, target);
      auto next = model::replay_item(stored ? std::optional(stored->first) : std::nullopt, command.target.id(),
                                     command.change);
      if (!next) return reject("no such item");
      // Filled in before the comparison, so the completion time is part of the stored change. A
      // time already present is kept.
      if (next->status == model::Status::Completed && !next->completed_at) next->completed_at = clock_.now();
      if (store_if_changed(stored, std::move(*next), account.last_change)) {
        account.items[target] = *stored;
        changed = true;
      }
      // stored has a value on both paths: either it was there and equal, or store_if_changed has
      // just set it.
      outcome.version = stored->first.version;
      return outcome;
    }
    case model::CommandTarget::Kind::Context: {
      auto stored = take(account.contexts, target);
      auto next = model::replay_context(stored ? std::optional(stored->first) : std::nullopt,
                                        command.target.id(), command.change);
      if (!next) return reject("no such context");
      if (store_if_changed(stored, std::move(*next), account.last_change)) {
        account.contexts[target] = *stored;
        changed = true;
      }
      outcome.version = stored->first.version;
      return outcome;
    }
    case model::CommandTarget::Kind::Preferences: {
      // With nothing stored, the command is replayed over the defaults. The result is then stored
      // as version 1 even if it equals the defaults, because an absent record never counts as
      // equal.
      auto next = model::replay_preferences(
          account.preferences ? account.preferences->first : model::Preferences::defaults(), command.change);
      if (store_if_changed(account.preferences, std::move(next), account.last_change)) changed = true;
      outcome.version = account.preferences->first.version;
      return outcome;
    }
  }
  return outcome;
}

Reply SyncService::pull(const LoggedRequest& request) {
  auto sub = identity_.account_of(request);
  if (!sub) return error_reply(401, "unknown bearer");
  auto after = parse_integer<std::int64_t>(request.query_value("after"));
  auto limit = parse_integer<std::uint32_t>(request.query_value("limit"));
  // With a limit of 0 the page would be cut to nothing and its cursor would jump to last_change,
  // skipping the changes in between.
  if (!after || !limit || *limit == 0) return error_reply(400, "after and a limit above 0 are needed");
  return Reply::json(200, page_json(*sub, *after, *limit));
}

std::string SyncService::page_json(const std::string& sub, std::int64_t after, std::uint32_t limit) const {
  std::lock_guard lock(mutex_);
  static const Account kEmpty;
  const Account* found = find(sub);
  const Account& account = found != nullptr ? *found : kEmpty;

  // Every record changed after the cursor, oldest change first.
  enum class Kind { Item, Context, Preferences };
  std::vector<std::tuple<std::int64_t, Kind, std::string>> changed;
  for (const auto& [id, entry] : account.items) {
    if (entry.second > after) changed.emplace_back(entry.second, Kind::Item, id);
  }
  for (const auto& [id, entry] : account.contexts) {
    if (entry.second > after) changed.emplace_back(entry.second, Kind::Context, id);
  }
  if (account.preferences && account.preferences->second > after) {
    changed.emplace_back(account.preferences->second, Kind::Preferences, "");
  }
  // Change numbers are unique within an account, so the first tuple member settles the order and
  // the cut at limit cannot split equal numbers.
  std::sort(changed.begin(), changed.end());
  // With changes 3, 5 and 8 after 0 and a limit of 2, the page holds 3 and 5, its cursor is 5 and
  // hasMore is true; a pull after 5 then gets 8. A record changed twice appears once, under its
  // latest number.
  bool has_more = changed.size() > limit;
  if (has_more) changed.resize(limit);

  std::string items;
  std::string contexts;
  std::string preferences;
  for (const auto& [seq, kind, id] : changed) {
    switch (kind) {
      case Kind::Item:
        items += (items.empty() ? "" : ",") + with_change_seq(model::serialize(account.items.at(id).first), seq);
        break;
      case Kind::Context:
        contexts += (contexts.empty() ? "" : ",") + context_json(account.contexts.at(id).first, seq);
        break;
      case Kind::Preferences:
        preferences = with_change_seq(model::serialize(account.preferences->first), seq);
        break;
    }
  }
  // An empty page never moves the cursor back: an after above last_change is returned as it came.
  std::int64_t cursor = changed.empty() ? std::max(after, account.last_change) : std::get<0>(changed.back());
  std::string page = "{\"items\":[" + items + "],\"contexts\":[" + contexts + "]";
  if (!preferences.empty()) page += ",\"preferences\":" + preferences;
  page += ",\"cursor\":" + std::to_string(cursor) + ",\"hasMore\":" + (has_more ? "true" : "false") + "}";
  return page;
}

// Opened under the account's own key, the one that push and put_item poke.
Reply SyncService::stream(const LoggedRequest& request) {
  auto sub = identity_.account_of(request);
  if (!sub) return error_reply(401, "unknown bearer");
  return peer_.streams().open(*sub);
}

// Needs mutex_ held, both for the call and for as long as the pointer is used.
const SyncService::Account* SyncService::find(const std::string& sub) const {
  auto found = accounts_.find(sub);
  return found == accounts_.end() ? nullptr : &found->second;
}

std::vector<model::Item> SyncService::items(const std::string& sub) const {
  std::lock_guard lock(mutex_);
  std::vector<model::Item> out;
  if (const Account* account = find(sub)) {
    for (const auto& [id, entry] : account->items) out.push_back(entry.first);
  }
  return out;
}

std::vector<model::Context> SyncService::contexts(const std::string& sub) const {
  std::lock_guard lock(mutex_);
  std::vector<model::Context> out;
  if (const Account* account = find(sub)) {
    for (const auto& [id, entry] : account->contexts) out.push_back(entry.first);
  }
  return out;
}

// nullopt means no preferences have been stored yet; the defaults are not returned in their place.
std::optional<model::Preferences> SyncService::preferences(const std::string& sub) const {
  std::lock_guard lock(mutex_);
  const Account* account = find(sub);
  if (account == nullptr || !account->preferences) return std::nullopt;
  return account->preferences->first;
}

std::int64_t SyncService::last_change(const std::string& sub) const {
  std::lock_guard lock(mutex_);
  const Account* account = find(sub);
  return account == nullptr ? 0 : account->last_change;
}

std::size_t SyncService::times_pushed(const std::string& sub, const std::string& command_id) const {
  std::lock_guard lock(mutex_);
  const Account* account = find(sub);
  if (account == nullptr) return 0;
  auto found = account->pushes.find(command_id);
  return found == account->pushes.end() ? 0 : found->second;
}

// Ids in the order they were first applied. Commands that changed nothing are included; rejected
// ones and resends are not.
std::vector<std::string> SyncService::applied_log(const std::string& sub) const {
  std::lock_guard lock(mutex_);
  const Account* account = find(sub);
  return account == nullptr ? std::vector<std::string>() : account->applied;
}

// Stores the item without a command, so no outcome, push count or applied entry is recorded.
// Version and change number are assigned as for a push, and a poke follows after unlocking, so a
// client sees it like a change made elsewhere.
void SyncService::put_item(const std::string& sub, model::Item item) {
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    Account& account = accounts_[sub];
    std::string id = item.id.to_string();
    auto stored = take(account.items, id);
    changed = store_if_changed(stored, std::move(item), account.last_change);
    account.items[id] = *stored;
  }
  if (changed) peer_.streams().poke(sub);
}

}  // namespace tovlane::test_peer
