#pragma once
// Where a next action goes when it is to become the current one.
#include <optional>
#include <string>
#include <vector>

#include "core/base/random.h"
#include "core/base/uuid.h"
#include "core/model/records.h"

namespace tovlane::model {

// A rank key just before the first unfinished action among `actions` (in
// their stored, rank order) leaving out the one with id `except`: after the
// last when all are done, the first key of an empty list when none remain.
// `except` lets an action being moved ignore its own place.
std::string rank_before_next(const std::vector<Action>& actions, const std::optional<Uuid>& except,
                             RandomSource& random);

}  // namespace tovlane::model
