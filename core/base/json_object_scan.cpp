/*
 * Walks one JSON object and hands out its known keys one at a time. After open, each call to next
 * stops on a known key's value, which the caller must consume before calling next again. The bits
 * of seen_ serve both the duplicate and the missing-key check.
 */
#include "core/base/json_object_scan.h"

#include <cassert>

namespace tovlane::json {

Result<ObjectScan> ObjectScan::open(Scanner& scanner, std::span<const Key> keys, std::string_view expected) {
  // Each key needs its own bit in the 64-bit seen_.
  assert(keys.size() <= 64);
  TOVLANE_TRY(scanner.begin_object(expected));
  return ObjectScan(scanner, keys);
}

Result<std::optional<std::size_t>> ObjectScan::next() {
  while (true) {
    auto more = scanner_->next_key(first_, key_);
    TOVLANE_TRY(more);
    if (!*more) break;
    const std::optional<std::size_t> index = index_of(key_);
    if (!index) {
      TOVLANE_TRY(scanner_->skip());
      continue;
    }
    const std::uint64_t bit = std::uint64_t{1} << *index;
    if (seen_ & bit) {
      return fail(error_at("duplicate field `" + std::string(keys_[*index].name) + "`", scanner_->key_position()));
    }
    seen_ |= bit;
    return index;
  }
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    // With keys 0 and 2 seen, seen_ is 5, so a required key 1 is reported.
    if (keys_[i].required && !(seen_ & (std::uint64_t{1} << i))) {
      return fail(error_at("missing field `" + std::string(keys_[i].name) + "`", scanner_->last_close()));
    }
  }
  return std::optional<std::size_t>();
}

std::optional<std::size_t> ObjectScan::index_of(std::string_view key) const {
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i].name == key) return i;
  }
  return std::nullopt;
}

}  // namespace tovlane::json
