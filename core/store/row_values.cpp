/*
 * Turns one column of the current row into a typed value. Each reader first asks the statement for
 * raw text or an integer, so a column of the wrong type fails there, and only then judges the
 * content: odd ids and times are softened, an integer that does not fit is refused.
 */
#include "core/store/row_values.h"

#include <limits>
#include <string>

#include "core/store/parse_time.h"

namespace tovlane::store {

Expected<Uuid, model::Error> read_id(const Statement& row, int column) {
  auto text = row.text(column);
  if (!text) return fail(std::move(text).error());
  return Uuid::parse(*text).value_or(Uuid::nil());
}

Expected<std::optional<Uuid>, model::Error> read_optional_id(const Statement& row, int column) {
  // Tested before read_id, whose text read refuses NULL as a wrong type.
  if (row.is_null(column)) return std::optional<Uuid>();
  auto id = read_id(row, column);
  if (!id) return fail(std::move(id).error());
  return std::optional<Uuid>(*id);
}

Expected<std::optional<Timestamp>, model::Error> read_time(const Statement& row, int column) {
  auto text = row.optional_text(column);
  if (!text) return fail(std::move(text).error());
  if (!*text) return std::optional<Timestamp>();
  return parse_time(std::string_view(**text));
}

Expected<bool, model::Error> read_flag(const Statement& row, int column) {
  auto value = row.int64(column);
  if (!value) return fail(std::move(value).error());
  return *value != 0;
}

Expected<std::optional<std::uint32_t>, model::Error> read_optional_u32(const Statement& row,
                                                                       int column) {
  auto value = row.optional_int64(column);
  if (!value) return fail(std::move(value).error());
  if (!*value) return std::optional<std::uint32_t>();
  // Both bounds are compared as 64-bit values, before the narrowing cast: -1 fails the first test,
  // 4294967296 the second, and 4294967295 passes. Without them the cast would wrap 4294967296 to
  // 0.
  if (**value < 0 || **value > std::numeric_limits<std::uint32_t>::max()) {
    return fail(model::Error::storage("integer value " + std::to_string(**value) + " of column " +
                                      std::to_string(column) +
                                      " is out of range for an unsigned 32-bit integer"));
  }
  return std::optional<std::uint32_t>(static_cast<std::uint32_t>(**value));
}

}  // namespace tovlane::store
