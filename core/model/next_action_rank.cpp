/*
 * Picks the two neighbouring ranks for an action that is to become the current one and asks
 * rank::between for a key separating them.
 */
#include "core/model/next_action_rank.h"

#include <cstddef>
#include <string_view>

#include "core/model/rank.h"

namespace tovlane::model {

std::string rank_before_next(const std::vector<Action>& actions, const std::optional<Uuid>& except,
                             RandomSource& random) {
  // Pointers into `actions`, valid for this call only, so no action is copied.
  std::vector<const Action*> others;
  others.reserve(actions.size());
  for (const Action& action : actions) {
    if (!except || action.id != *except) others.push_back(&action);
  }
  if (others.empty()) return rank::between(std::nullopt, std::nullopt, random);

  for (std::size_t i = 0; i < others.size(); ++i) {
    if (others[i]->done) continue;
    // With ranks A (done), G and P (open), the key falls between A and G; leave out G and it falls
    // between A and P.
    const std::optional<std::string_view> before =
        i == 0 ? std::nullopt : std::optional<std::string_view>(others[i - 1]->rank);
    return rank::between(before, std::string_view(others[i]->rank), random);
  }
  return rank::between(std::string_view(others.back()->rank), std::nullopt, random);
}

}  // namespace tovlane::model
