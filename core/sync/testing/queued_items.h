#pragma once
// Test and benchmark support: `count` new items queued straight into a store
// in one transaction, as that many adds through the facade would queue them
// (each a new id, ranked one after another at the bottom). Header-only, so a
// benchmark can use it without linking test support.
#include <string>
#include <vector>

#include "core/base/expected.h"
#include "core/base/random.h"
#include "core/base/timestamp.h"
#include "core/base/uuid.h"
#include "core/model/change.h"
#include "core/model/command_target.h"
#include "core/model/error.h"
#include "core/model/pending_command.h"
#include "core/model/rank.h"
#include "core/store/store.h"

namespace tovlane::sync::testing {

// The rank of a record added at the bottom after one ranked `last` (empty:
// the first record).
inline std::string rank_after(const std::string& last, RandomSource& random) {
  return rank::between(last.empty() ? std::nullopt : std::optional<std::string_view>(last), std::nullopt,
                       random);
}

// The ids of the queued commands, oldest first.
inline Expected<std::vector<Uuid>, model::Error> queue_new_items(store::Store& store, int count,
                                                                 RandomSource& random,
                                                                 Timestamp queued_at) {
  std::vector<Uuid> ids;
  auto queued = store.in_transaction([&](store::Store& s) -> Expected<Unit, model::Error> {
    std::string rank;
    for (int n = 0; n < count; ++n) {
      rank = rank_after(rank, random);
      model::PendingCommand command;
      command.id = Uuid::random(random);
      command.target = model::CommandTarget::item(Uuid::random(random));
      command.change = model::AddItem{"Item " + std::to_string(n), std::nullopt, rank, std::nullopt};
      command.queued_at = queued_at;
      TOVLANE_TRY(s.insert_pending(command));
      ids.push_back(command.id);
    }
    return Unit{};
  });
  if (!queued) return fail(std::move(queued).error());
  return ids;
}

}  // namespace tovlane::sync::testing
