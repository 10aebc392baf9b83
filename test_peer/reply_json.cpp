/*
 * Turns control-API JSON into a Reply, and logged requests back into JSON. Small readers each
 * check one value and return either the result or an error; read_reply runs them over the object's
 * keys and passes on the first error. A reply read here has no stream, since no key sets one.
 * Nothing is shared between calls.
 */
#include "test_peer/reply_json.h"

#include "core/base/json_writer.h"

namespace tovlane::test_peer {
namespace {

// The size is checked before indexing, so a lone name or a third entry is an error.
json::Result<std::pair<std::string, std::string>> read_header(const json::Value& value) {
  if (!value.is_array() || value.items().size() != 2) return fail(json::invalid_type(value, "a [name, value] pair"));
  auto name = json::read_string(value.items()[0]);
  TOVLANE_TRY(name);
  auto text = json::read_string(value.items()[1]);
  TOVLANE_TRY(text);
  return std::pair(std::move(name).value(), std::move(text).value());
}

json::Result<Framing> read_framing(const json::Value& value) {
  return json::read_enum<Framing>(
      value, {{"length", Framing::Length}, {"chunked", Framing::Chunked}, {"until-close", Framing::UntilClose}});
}

json::Result<std::chrono::milliseconds> read_milliseconds(const json::Value& value) {
  auto count = json::read_i64(value);
  TOVLANE_TRY(count);
  return std::chrono::milliseconds(*count);
}

// Negative counts are refused before the cast, where -1 would wrap to the largest size.
json::Result<std::size_t> read_size(const json::Value& value) {
  auto count = json::read_i64(value);
  TOVLANE_TRY(count);
  if (*count < 0) return fail(json::invalid_value(value, "a negative count", "a count of bytes"));
  return static_cast<std::size_t>(*count);
}

json::Result<std::uint64_t> read_length(const json::Value& value) {
  auto size = read_size(value);
  TOVLANE_TRY(size);
  return static_cast<std::uint64_t>(*size);
}

// The range is checked on the 64-bit value, before narrowing: 4294967496 would otherwise turn into
// 200 as a 32-bit int.
json::Result<int> read_status(const json::Value& value) {
  auto status = json::read_i64(value);
  TOVLANE_TRY(status);
  if (*status < 100 || *status > 999) return fail(json::invalid_value(value, "a status", "100 to 999"));
  return static_cast<int>(*status);
}

}  // namespace

json::Result<Reply> read_reply(const json::Value& value) {
  // A new field needs its key here and a step in the list below.
  static constexpr std::string_view kKeys[] = {"status",    "headers",    "contentType", "body",
                                               "framing",   "declaredLength", "headDelayMs", "cutAfter",
                                               "stallAfter", "stallForMs", "dripBytes",   "dripIntervalMs"};
  auto fields = json::Fields::open(value, kKeys);
  TOVLANE_TRY(fields);
  Reply reply;
  auto read_headers = [](const json::Value& v) { return json::read_array(v, read_header); };
  // The braces evaluate all the steps in order before the loop starts, each filling its own field
  // of reply. The loop then returns the first failure in list order, by which time later fields
  // have been read too.
  for (auto step : {fields->or_default("status", read_status, reply.status),
                    fields->or_default("headers", read_headers, reply.headers),
                    fields->or_default("contentType", json::read_string, reply.content_type),
                    fields->or_default("body", json::read_string, reply.body),
                    fields->or_default("framing", read_framing, reply.framing),
                    fields->optional("declaredLength", read_length, reply.declared_length),
                    fields->or_default("headDelayMs", read_milliseconds, reply.head_delay),
                    fields->optional("cutAfter", read_size, reply.cut_after),
                    fields->optional("stallAfter", read_size, reply.stall_after),
                    fields->or_default("stallForMs", read_milliseconds, reply.stall_for),
                    fields->or_default("dripBytes", read_size, reply.drip_bytes),
                    fields->or_default("dripIntervalMs", read_milliseconds, reply.drip_interval)}) {
    TOVLANE_TRY(step);
  }
  return reply;
}

// Headers become an array of [name, value] pairs, which keeps their order and repeated names where
// a JSON object might not. An empty log gives [].
std::string write_requests(const std::vector<LoggedRequest>& requests) {
  json::Writer writer;
  writer.begin_array();
  for (const LoggedRequest& request : requests) {
    writer.begin_object()
        .key("method").string(request.method)
        .key("path").string(request.path)
        .key("query").string(request.query)
        .key("headers").begin_array();
    for (const auto& [name, value] : request.headers) writer.begin_array().string(name).string(value).end_array();
    writer.end_array().key("body").string(request.body).end_object();
  }
  writer.end_array();
  return writer.take();
}

}  // namespace tovlane::test_peer
