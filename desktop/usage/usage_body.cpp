/*
 * Writes the JSON text of one usage event. usage_body adds the envelope and the shared fields, and
 * calls write_data for the "data" object between "name" and "language". Both append to the same
 * writer, so the order of the calls is the order of the keys.
 */
#include "desktop/usage/usage_body.h"

#include "core/base/json_writer.h"

namespace tovlane::desktop::usage {

namespace {

using Kind = UsageEvent::Kind;

void write_data(json::Writer& out, const UsageEvent& event, const Origin& origin) {
  switch (event.kind) {
    case Kind::AppLaunched:
    case Kind::UpdateInstalled:
      out.key("data").begin_object().key("version").string(origin.version).end_object();
      return;
    case Kind::UpdateFailed:
      out.key("data").begin_object();
      // This is the version that failed to install or download, taken from the event; the cases
      // above report the running version from `origin`.
      out.key("version").string(event.version).key("stage").string(to_string(event.stage));
      out.end_object();
      return;
    default:
      return;  // the other events carry no data
  }
}

}  // namespace

std::string usage_body(const UsageEvent& event, const Origin& origin, const Device& device) {
  json::Writer out;
  out.begin_object().key("type").string("event").key("payload").begin_object();
  out.key("website").string(origin.website);
  out.key("hostname").string(origin.hostname);
  out.key("url").string("/");
  out.key("name").string(wire_name(event.kind));
  write_data(out, event, origin);
  if (device.language) out.key("language").string(*device.language);
  if (device.screen) out.key("screen").string(*device.screen);
  out.end_object().end_object();
  return out.take();
}

}  // namespace tovlane::desktop::usage
