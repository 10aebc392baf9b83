/*
 * Writes an anchor as JSON text and reads it back. Writing joins fixed pieces by hand, so each
 * helper must return finished JSON; reading goes through json::decode, with read_anchor checking
 * the object and read_edge and the json readers its members. Whatever goes wrong on reading ends
 * as no anchor, without the cause.
 */
#include "desktop/window/anchor_file.h"

#include <charconv>
#include <cmath>

#include "core/base/json_reader.h"
#include "core/base/json_writer.h"

namespace tovlane::desktop::window {

namespace {

// The quotes are part of the result, because it is put into the file as it stands.
const char* edge_text(Edge edge) { return edge == Edge::start ? "\"start\"" : "\"end\""; }

std::string number_text(double value) {
  // JSON has no infinity or NaN. Since an inset must be a number, a file written this way is
  // refused on reading.
  if (!std::isfinite(value)) return "null";
  // The shortest form of a double takes at most 24 characters, so the conversion cannot run out of
  // room.
  char buffer[32];
  auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, written.ptr);
  // 10 comes out as "10" and becomes "10.0"; 12.5 and 1e+21 already show that they are not
  // integers and stay as they are.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// Only the two texts: no tagged forms.
json::Result<Edge> read_edge(const json::Value& value) {
  if (value.is_string() && value.as_string() == "start") return Edge::start;
  if (value.is_string() && value.as_string() == "end") return Edge::end;
  return fail(json::invalid_value(value, "edge", "start or end"));
}

json::Result<Anchor> read_anchor(const json::Value& value) {
  if (!value.is_object()) return fail(json::invalid_type(value, "an anchor object"));
  static constexpr std::string_view kKeys[] = {"monitor", "horizontal", "vertical", "insetX", "insetY"};
  auto fields = json::Fields::open(value, kKeys);
  TOVLANE_TRY(fields);
  Anchor anchor;
  // When the member is missing, the anchor keeps its default of no monitor. The other four have no
  // such fallback, although Anchor has defaults for them.
  TOVLANE_TRY(fields->optional("monitor", json::read_string, anchor.monitor));
  TOVLANE_TRY(fields->required("horizontal", read_edge, anchor.horizontal));
  TOVLANE_TRY(fields->required("vertical", read_edge, anchor.vertical));
  TOVLANE_TRY(fields->required("insetX", json::read_f64, anchor.inset_x));
  TOVLANE_TRY(fields->required("insetY", json::read_f64, anchor.inset_y));
  return anchor;
}

}  // namespace

std::string anchor_file_text(const Anchor& anchor) {
  std::string monitor = "null";
  if (anchor.monitor) {
    // append_string adds to what is there, so the word null must go first.
    monitor.clear();
    json::append_string(monitor, *anchor.monitor);
  }
  return "{\n"
         "  \"monitor\": " + monitor + ",\n"
         "  \"horizontal\": " + edge_text(anchor.horizontal) + ",\n"
         "  \"vertical\": " + edge_text(anchor.vertical) + ",\n"
         "  \"insetX\": " + number_text(anchor.inset_x) + ",\n"
         "  \"insetY\": " + number_text(anchor.inset_y) + "\n"
         "}";
}

std::optional<Anchor> read_anchor_file(std::string_view text) {
  auto anchor = json::decode(text, read_anchor);
  if (!anchor.ok()) return std::nullopt;
  return std::move(anchor).value();
}

}  // namespace tovlane::desktop::window
