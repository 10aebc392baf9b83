/*
 * Two ways through one scanner: parse builds the whole value, while object_members walks the top
 * level and records only keys and byte ranges.
 */
#include "core/base/json_parser.h"

#include <utility>

#include "core/base/json_scanner.h"

namespace tovlane::json {

Expected<Value, JsonError> parse(std::string_view text) { return Scanner(text).document(); }

Expected<std::vector<RawMember>, JsonError> object_members(std::string_view text) {
  Scanner scanner(text);
  if (auto opened = scanner.begin_object("a map"); !opened) return fail(std::move(opened).error());
  std::vector<RawMember> members;
  bool first = true;
  while (true) {
    RawMember member;
    auto more = scanner.next_key(first, member.key);
    if (!more) return fail(std::move(more).error());
    if (!*more) break;
    // The cursor is on the value here, so in {"a":12} begin is 5 and, after the skip, end is 7.
    member.begin = scanner.offset();
    if (auto skipped = scanner.skip(); !skipped) return fail(std::move(skipped).error());
    member.end = scanner.offset();
    // Keys are not compared here; members stay in document order.
    members.push_back(std::move(member));
  }
  if (auto ended = scanner.end(); !ended) return fail(std::move(ended).error());
  return members;
}

}  // namespace tovlane::json
