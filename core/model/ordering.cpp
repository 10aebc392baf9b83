#include "core/model/ordering.h"

#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/text.h"

namespace tovlane::model {
namespace {

// std::string compares as unsigned bytes, a prefix first: the order of rank
// keys. Ids compare by their bytes, which is the order of their hyphenated
// lower-case texts.
template <class Record>
bool rank_then_id(const Record& a, const Record& b) {
  if (a.rank != b.rank) return a.rank < b.rank;
  return a.id < b.id;
}

}  // namespace

void sort_actions(std::vector<Action>& actions) {
  std::stable_sort(actions.begin(), actions.end(), rank_then_id<Action>);
}

void sort_by_rank(std::vector<Item>& items) {
  std::stable_sort(items.begin(), items.end(), rank_then_id<Item>);
}

void sort_by_completion(std::vector<Item>& items) {
  sort_by_rank(items);
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (!a.completed_at || !b.completed_at) return a.completed_at && !b.completed_at;
    return *a.completed_at > *b.completed_at;
  });
}

void sort_by_wake_time(std::vector<Item>& items) {
  sort_by_rank(items);
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (!a.snoozed_until || !b.snoozed_until) return a.snoozed_until && !b.snoozed_until;
    return *a.snoozed_until < *b.snoozed_until;
  });
}

void sort_contexts(std::vector<Context>& contexts) {
  // Lower-case each name once, not once per comparison.
  std::vector<std::pair<std::string, Context>> keyed;
  keyed.reserve(contexts.size());
  for (Context& context : contexts) {
    std::string key = lower_case(context.name);
    keyed.emplace_back(std::move(key), std::move(context));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second.id < b.second.id;
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) contexts[i] = std::move(keyed[i].second);
}

}  // namespace tovlane::model
