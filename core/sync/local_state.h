#pragma once
// The local side of a sync: which pending commands go to the server, what
// its answers do to them, and how pulled pages reach the confirmed tables.
// Every call runs with the list lock held and no request in flight; each
// write is one transaction, applied whole or not at all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/expected.h"
#include "core/base/text.h"
#include "core/list/tovlane.h"
#include "core/model/error.h"
#include "core/model/wire_command.h"
#include "core/store/store.h"
#include "core/sync/pull_page.h"
#include "core/sync/push_records.h"

namespace tovlane::sync {

// The first `limit` commands the server has not applied yet, oldest first.
Expected<std::vector<model::WireCommand>, model::Error> commands_to_push(Tovlane& list,
                                                                        std::size_t limit);

// The same, with the seq of each command's row, by which its answer is
// recorded. `seqs[i]` is the seq of `commands[i]`.
struct PushBatch {
  std::vector<model::WireCommand> commands;
  std::vector<std::int64_t> seqs;
};
Expected<PushBatch, model::Error> push_batch(Tovlane& list, std::size_t limit);
// The first `limit` unsent commands queued after the last of `before`, with
// the database's generation at the reading. While that generation stands,
// the unsent queue begins with `before` (when `before` was its head) and then
// this batch: the batch a push sends next once all of `before` is answered.
struct FollowingBatch {
  PushBatch batch;
  store::WriteGeneration generation;
};
Expected<FollowingBatch, model::Error> following_batch(Tovlane& list, const PushBatch& before, std::size_t limit);

// Records an answer to a push: an applied command keeps its version until
// the server's record arrives; a rejected one, or one applied without a
// usable version, is dropped. Ids that are not queued change nothing.
Expected<Unit, model::Error> apply_push_results(Tovlane& list,
                                                const std::vector<PushResult>& results);
// The same, given the batch the results answer: its commands' rows are
// found by their seqs, and only a command whose target's confirmed row has
// reached its version is looked up again to be dropped (an answered id
// outside `sent` always is).
Expected<Unit, model::Error> apply_push_results(Tovlane& list, const PushBatch& sent,
                                                const std::vector<PushResult>& results);

// Writes a page into the confirmed tables (a record only replaces an older
// version) and moves the cursor forward, never back.
Expected<Unit, model::Error> apply_pull(Tovlane& list, const PullPage& page);

// Where the next pull starts: 0 before the first page.
Expected<std::int64_t, model::Error> cursor(Tovlane& list);

// Drops applied commands whose target's confirmed row has caught up with
// them. A step of the two writing transactions.
Expected<Unit, model::Error> drop_confirmed_commands(store::Store& store);

// The text cut to `limit` UTF-16 code units, never splitting a character.
inline std::string clamp(std::string_view text, std::size_t limit) {
  return std::string(prefix_within_utf16(text, limit));
}

}  // namespace tovlane::sync
