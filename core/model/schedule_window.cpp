/*
 * Converts weekly windows between structs and JSON and checks them against the calendar rules.
 * Reading and writing pass days and time texts through unjudged, so a window that breaks the rules
 * still survives a round trip. validate is the gate: it sends the days through normalised_days and
 * the times through parse_minutes, and returns a new list. The minute accessors parse the texts
 * again on each call, so nothing has to be kept in step when a text changes.
 */
#include "core/model/schedule_window.h"

#include <algorithm>

#include "core/model/limits.h"

namespace tovlane::schedule {
namespace {

// 1440 is both the value of "24:00" and the first minute too late for a start.
constexpr std::uint32_t kEndOfDay = 24 * 60;

// The length test runs first, which keeps the four index reads in bounds. `out` is written only on
// success.
bool two_digits(std::string_view text, std::uint32_t& out) {
  if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return false;
  out = static_cast<std::uint32_t>((text[0] - '0') * 10 + (text[1] - '0'));
  return true;
}

// The window's days sorted and de-duplicated, when they are all 1 to 7.
std::optional<std::vector<std::uint8_t>> normalised_days(const std::vector<std::uint8_t>& days) {
  std::vector<std::uint8_t> sorted = days;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  // After sorting, the front is the smallest day and the back the largest, so two comparisons
  // cover the whole list. The empty test has to come first, because front and back need an
  // element.
  if (sorted.empty() || sorted.front() < 1 || sorted.back() > 7) return std::nullopt;
  return sorted;
}

bool times_valid(const Window& window) {
  const std::optional<std::uint32_t> start = parse_minutes(window.start);
  const std::optional<std::uint32_t> end = parse_minutes(window.end);
  // The times are compared with != and not <, so that a window may cross midnight: "22:00" to
  // "06:00" is 1320 and 360, and passes.
  return start && end && *start < kEndOfDay && *start != *end;
}

}  // namespace

std::uint32_t Window::start_minutes() const { return parse_minutes(start).value_or(0); }
std::uint32_t Window::end_minutes() const { return parse_minutes(end).value_or(0); }

std::optional<std::uint32_t> parse_minutes(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
  // With the colon last, as in "09:", the second substr is empty and fails the length test. A
  // second colon lands in the minute part and fails there too.
  if (!two_digits(text.substr(0, colon), hour) || !two_digits(text.substr(colon + 1), minute)) {
    return std::nullopt;
  }
  // Hour 24 is settled before the range check below, which would otherwise refuse "24:00" as well.
  if (hour == 24) return minute == 0 ? std::optional<std::uint32_t>(kEndOfDay) : std::nullopt;
  if (hour > 23 || minute > 59) return std::nullopt;
  return hour * 60 + minute;
}

Expected<std::vector<Window>, model::Error> validate(const std::vector<Window>& windows) {
  const model::Error invalid(model::Error::Kind::InvalidSchedule);
  if (windows.size() > model::limits::kWindowsPerSchedule) return fail(invalid);
  std::vector<Window> out;
  out.reserve(windows.size());
  for (const Window& window : windows) {
    std::optional<std::vector<std::uint8_t>> days = normalised_days(window.days);
    // One bad window fails the whole list, so a caller never gets a partly accepted schedule. An
    // empty list passes.
    if (!days || !times_valid(window)) return fail(invalid);
    out.push_back(Window{std::move(*days), window.start, window.end});
  }
  return out;
}

json::Result<Window> read_window(const json::Value& value) {
  // The names stand in the order of the array form's elements.
  static constexpr std::string_view kKeys[] = {"days", "start", "end"};
  auto fields = json::Fields::open(value, kKeys);
  TOVLANE_TRY(fields);
  Window out;
  // read_u8 bounds a day to 0 to 255 only; a 9 passes here and is refused later by validate.
  TOVLANE_TRY(fields->required("days", [](const json::Value& v) { return json::read_array(v, json::read_u8); },
                               out.days));
  TOVLANE_TRY(fields->required("start", json::read_string, out.start));
  TOVLANE_TRY(fields->required("end", json::read_string, out.end));
  return out;
}

json::Result<std::vector<Window>> read_windows(const json::Value& value) {
  return json::read_array(value, read_window);
}

void write(json::Writer& writer, const Window& window) {
  writer.begin_object().key("days").begin_array();
  for (std::uint8_t day : window.days) writer.unsigned_integer(day);
  writer.end_array().key("start").string(window.start).key("end").string(window.end).end_object();
}

void write(json::Writer& writer, const std::vector<Window>& windows) {
  writer.begin_array();
  for (const Window& window : windows) write(writer, window);
  writer.end_array();
}

std::string serialize(const Window& window) {
  json::Writer writer;
  write(writer, window);
  return writer.take();
}

std::string serialize(const std::vector<Window>& windows) {
  json::Writer writer;
  write(writer, windows);
  return writer.take();
}

}  // namespace tovlane::schedule
