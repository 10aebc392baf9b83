#pragma once
// Reading records straight from a Scanner, for answers from outside (a server)
// that may carry values of any depth under keys we do not know. The rules are
// those of Fields (json_reader.h): keys compared exactly, a key not in the
// table skipped with its whole value, a key twice fails ("duplicate field"),
// a required key missing fails at the closing brace naming the first such key
// in table order. The values of known keys are parsed and handed to the
// ordinary typed readers, so their messages are the same as everywhere else.
//
//   Result<Page> read_page(json::Scanner& s) {
//     static constexpr json::Key kKeys[] = {{"items", json::kRequired}, {"cursor"}};
//     return json::scan_object<Page>(s, kKeys, "struct Page", [&](Page& page, std::size_t key) {
//       if (key == 0) return json::scan_field(s, read_items, page.items);
//       return json::scan_optional_field(s, json::read_i64, page.cursor);
//     });
//   }
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/json_reader.h"
#include "core/base/json_scanner.h"

namespace tovlane::json {

struct Key {
  std::string_view name;
  bool required = false;
};
inline constexpr bool kRequired = true;

class ObjectScan {
 public:
  // Up to 64 keys; `keys` must outlive the scan.
  static Result<ObjectScan> open(Scanner& scanner, std::span<const Key> keys, std::string_view expected);

  // The table index of the next known key, with the cursor on its value; or
  // nullopt once the object has closed with every required key seen.
  Result<std::optional<std::size_t>> next();

 private:
  ObjectScan(Scanner& scanner, std::span<const Key> keys) : scanner_(&scanner), keys_(keys) {}
  std::optional<std::size_t> index_of(std::string_view key) const;

  Scanner* scanner_;
  std::span<const Key> keys_;
  std::uint64_t seen_ = 0;
  bool first_ = true;
  std::string key_;
};

// The value at the cursor through a tree reader `read(const Value&)`.
template <class F, class T>
Result<Unit> scan_field(Scanner& scanner, F read, T& out) {
  auto value = scanner.value();
  TOVLANE_TRY(value);
  auto result = read(*value);
  TOVLANE_TRY(result);
  out = std::move(result).value();
  return Unit{};
}

// As scan_field; null reads as absent.
template <class F, class T>
Result<Unit> scan_optional_field(Scanner& scanner, F read, std::optional<T>& out) {
  if (scanner.take_null()) {
    out.reset();
    return Unit{};
  }
  T value;
  TOVLANE_TRY(scan_field(scanner, read, value));
  out = std::move(value);
  return Unit{};
}

// The record of the object at the cursor: `field(record, index)` reads the
// value of each known key (json::Result<Unit>), in the order given.
template <class Record, class Field>
Result<Record> scan_object(Scanner& scanner, std::span<const Key> keys, std::string_view expected, Field field) {
  auto object = ObjectScan::open(scanner, keys, expected);
  TOVLANE_TRY(object);
  Record out;
  while (true) {
    auto key = object->next();
    TOVLANE_TRY(key);
    if (!*key) return out;
    TOVLANE_TRY(field(out, **key));
  }
}

// The value type T of a scanning reader returning Result<T>.
template <class F>
using ScanType = std::remove_cvref_t<decltype(std::declval<std::invoke_result_t<F, Scanner&>>().value())>;

// An array at the cursor whose elements `read(Scanner&)` takes in order.
template <class F>
Result<std::vector<ScanType<F>>> scan_array(Scanner& scanner, F read) {
  TOVLANE_TRY(scanner.begin_array("a sequence"));
  std::vector<ScanType<F>> out;
  bool first = true;
  while (true) {
    auto more = scanner.next_element(first);
    TOVLANE_TRY(more);
    if (!*more) return out;
    auto element = read(scanner);
    TOVLANE_TRY(element);
    out.push_back(std::move(element).value());
  }
}

// A whole text read by `read(Scanner&)`; only white space may follow.
template <class F>
Result<ScanType<F>> scan_document(std::string_view text, F read) {
  Scanner scanner(text);
  auto result = read(scanner);
  TOVLANE_TRY(result);
  TOVLANE_TRY(scanner.end());
  return std::move(result).value();
}

}  // namespace tovlane::json
