// The strict JSON parser and the record readers over arbitrary bytes: stored
// JSON columns and server answers reach them unchecked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/base/json_parser.h"
#include "core/model/records_json.h"
#include "core/model/schedule_window.h"

namespace {

// A record that reads must write a text that reads back as the same record.
template <class F>
void check_round_trip(const tovlane::json::Value& value, F read) {
  auto record = read(value);
  if (!record.ok()) return;
  auto again = tovlane::json::decode(tovlane::model::serialize(*record), read);
  if (!again.ok() || !(*again == *record)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovlane;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = json::parse(text);
  // The members reader accepts what the parser accepts (depth aside) and
  // finds the same members.
  auto members = json::object_members(text);
  if (value.ok() && members.ok() != value->is_object()) std::abort();
  if (value.ok() && members.ok()) {
    if (members->size() != value->members().size()) std::abort();
    for (std::size_t i = 0; i < members->size(); ++i) {
      if ((*members)[i].key != value->members()[i].key) std::abort();
    }
  }
  if (!value.ok()) return 0;
  check_round_trip(*value, model::read_new_items);
  check_round_trip(*value, model::read_preferences);
  check_round_trip(*value, model::read_usage);
  check_round_trip(*value, model::read_notes);
  check_round_trip(*value, model::read_actions);
  if (auto windows = schedule::read_windows(*value); windows.ok()) {
    (void)schedule::validate(*windows);
    auto again = json::decode(schedule::serialize(*windows), schedule::read_windows);
    if (!again.ok() || *again != *windows) std::abort();
  }
  return 0;
}
