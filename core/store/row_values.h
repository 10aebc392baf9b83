#pragma once
// How the row operations read one column of the current row. Strict where a
// wrong value means a broken database (a wrong column type: `Storage`) or
// broken JSON (`Corrupt` with the reader's error); lenient where one odd value
// should not hide the whole list (ids, times).
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/expected.h"
#include "core/base/json_reader.h"
#include "core/base/timestamp.h"
#include "core/base/uuid.h"
#include "core/model/error.h"
#include "core/store/sqlite_statement.h"

namespace tovlane::store {

// Text that is not a UUID reads as the nil UUID.
Expected<Uuid, model::Error> read_id(const Statement& row, int column);
// NULL is none; otherwise as read_id.
Expected<std::optional<Uuid>, model::Error> read_optional_id(const Statement& row, int column);
// NULL, or text that is not an RFC 3339 time, is none.
Expected<std::optional<Timestamp>, model::Error> read_time(const Statement& row, int column);
// An integer; anything but 0 is true.
Expected<bool, model::Error> read_flag(const Statement& row, int column);
// NULL is none; an integer outside 0 to 4294967295 fails with `Storage`.
Expected<std::optional<std::uint32_t>, model::Error> read_optional_u32(const Statement& row,
                                                                       int column);

// JSON text read with `read` (a json::Value reader); refused text is `Corrupt`.
template <class F>
Expected<json::ReadType<F>, model::Error> read_json(const Statement& row, int column, F read) {
  auto text = row.text(column);
  if (!text) return fail(std::move(text).error());
  auto value = json::decode(*text, read);
  if (!value) return fail(model::Error::corrupt(std::move(value).error()));
  return std::move(*value);
}

// Every row of the statement through `read_row` (a row -> Expected<T, Error>);
// a failure in any row fails the whole read.
template <class F>
auto read_rows(Statement& statement, F read_row)
    -> Expected<std::vector<std::remove_cvref_t<
                    decltype(std::declval<std::invoke_result_t<F&, const Statement&>>().value())>>,
                model::Error> {
  using Row = std::remove_cvref_t<
      decltype(std::declval<std::invoke_result_t<F&, const Statement&>>().value())>;
  std::vector<Row> rows;
  while (true) {
    auto has_row = statement.step();
    if (!has_row) return fail(std::move(has_row).error());
    if (!*has_row) return rows;
    auto row = read_row(std::as_const(statement));
    if (!row) return fail(std::move(row).error());
    rows.push_back(std::move(*row));
  }
}

}  // namespace tovlane::store
