#pragma once
// The sync service the peer stands in for, one list per account (the bearer's
// `sub`):
//   POST /sync/commands {"commands":[WireCommand..]} applies each command in
//     order with the core's replay; a changed record gets the next version and
//     the account's next changeSeq. A command id seen before gets its first
//     result again and changes nothing (exactly once). A push that changed
//     something pokes the account's open streams.
//   GET  /sync/changes?after=N&limit=M gives the records whose changeSeq is
//     above N, oldest first, at most M of them, with the page's last changeSeq
//     as `cursor` and whether more follow.
//   GET  /sync/stream stays open and carries "event: poke" per change.
// Every route answers 401 for an unknown bearer and 400 for a bad request.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/model/records.h"
#include "test_peer/reply.h"
#include "test_peer/request_log.h"

namespace tovlane::test_peer {

class Peer;
class IdentityService;
struct ParsedCommand;  // one command of a push, read

struct PushOutcome {
  std::string command_id;
  bool applied = false;
  std::optional<std::int64_t> version;
  std::optional<std::string> reason;
};

class SyncService {
 public:
  // `clock` stamps completions; it must outlive the service.
  SyncService(Peer& peer, IdentityService& identity, Clock& clock);

  // The account's records as the server holds them.
  std::vector<model::Item> items(const std::string& sub) const;
  std::vector<model::Context> contexts(const std::string& sub) const;
  std::optional<model::Preferences> preferences(const std::string& sub) const;
  // The account's last changeSeq (0 before any change).
  std::int64_t last_change(const std::string& sub) const;
  // How often a command id was pushed (first time and repeats).
  std::size_t times_pushed(const std::string& sub, const std::string& command_id) const;
  // The ids of the commands the service applied, in the order it applied
  // them: an id shows up again only if it was applied twice.
  std::vector<std::string> applied_log(const std::string& sub) const;

  // Puts an item straight into the account's state as a change would.
  void put_item(const std::string& sub, model::Item item);

  // Bodies of the two routes, for tests that build answers from the state.
  std::string page_json(const std::string& sub, std::int64_t after, std::uint32_t limit) const;

 private:
  struct Account {
    std::map<std::string, std::pair<model::Item, std::int64_t>> items;        // by id: record, changeSeq
    std::map<std::string, std::pair<model::Context, std::int64_t>> contexts;  // by id
    std::optional<std::pair<model::Preferences, std::int64_t>> preferences;
    std::int64_t last_change = 0;
    std::map<std::string, PushOutcome> results;  // by command id
    std::map<std::string, std::size_t> pushes;   // by command id
    std::vector<std::string> applied;            // command ids, in order applied
  };

  Reply push(const LoggedRequest& request);
  Reply pull(const LoggedRequest& request);
  Reply stream(const LoggedRequest& request);
  // mutex_ held.
  PushOutcome apply(Account& account, const ParsedCommand& command, bool& changed);
  const Account* find(const std::string& sub) const;

  Peer& peer_;
  IdentityService& identity_;
  Clock& clock_;
  mutable std::mutex mutex_;
  std::map<std::string, Account> accounts_;
};

}  // namespace tovlane::test_peer
