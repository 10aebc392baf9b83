#pragma once
// The fixed orders in which records reach the pages and the operations.
// Every sort here is stable and ends in a tie-break by id, so no result
// depends on the order of the maps the records came from.
#include <vector>

#include "core/model/records.h"

namespace tovlane::model {

// Next actions by rank (byte by byte, a prefix first), ties by id.
void sort_actions(std::vector<Action>& actions);

// Items by rank (byte by byte, a prefix first), ties by id.
void sort_by_rank(std::vector<Item>& items);

// Most recently completed first; items without a completion time last;
// equal times (and the items without one) in rank order.
void sort_by_completion(std::vector<Item>& items);

// Soonest to wake first; items without a snooze time last; equal times in
// rank order.
void sort_by_wake_time(std::vector<Item>& items);

// Contexts by Unicode lower-cased name (compared as UTF-8 bytes, a prefix
// first), ties by id.
void sort_contexts(std::vector<Context>& contexts);

}  // namespace tovlane::model
