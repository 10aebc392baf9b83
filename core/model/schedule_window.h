#pragma once
// Weekly time windows of a context's schedule, their JSON forms and the
// check that normalises a schedule the user enters. Pure functions only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/expected.h"
#include "core/base/json_reader.h"
#include "core/base/json_writer.h"
#include "core/model/error.h"

namespace tovlane::schedule {

// One weekly window: days 1 (Monday) to 7 (Sunday), start and end as "HH:MM"
// on the local clock; an end of "24:00" is the end of the day. Texts are kept
// exactly as entered. Windows read from storage are not validated, so days
// may be unsorted or out of range and times may not parse.
struct Window {
  std::vector<std::uint8_t> days;
  std::string start;
  std::string end;

  // parse_minutes of start / end, or 0 when the text does not parse.
  std::uint32_t start_minutes() const;
  std::uint32_t end_minutes() const;
  // Starts on one day and ends on the next.
  bool overnight() const { return start_minutes() > end_minutes(); }

  bool operator==(const Window&) const = default;
};

// Minutes since midnight of an exact "HH:MM" text: 0 to 1439, or 1440 for
// "24:00". Anything else (other lengths, non-digits, 24:01, 12:60) has none.
std::optional<std::uint32_t> parse_minutes(std::string_view text);

// At most 14 windows, each with days 1 to 7 (sorted and de-duplicated here),
// a start under 24:00 and an end that differs from it; else InvalidSchedule.
Expected<std::vector<Window>, model::Error> validate(const std::vector<Window>& windows);

// JSON: {"days":[1,2],"start":"09:00","end":"17:30"}, or the array form
// [[1,2],"09:00","17:30"] when read. A schedule is an array of windows.
json::Result<Window> read_window(const json::Value& value);
json::Result<std::vector<Window>> read_windows(const json::Value& value);
void write(json::Writer& writer, const Window& window);
void write(json::Writer& writer, const std::vector<Window>& windows);
std::string serialize(const Window& window);
std::string serialize(const std::vector<Window>& windows);

}  // namespace tovlane::schedule
