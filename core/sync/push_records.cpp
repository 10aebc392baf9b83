/*
 * Turns the bytes of a push's JSON answer into a PushResponse. Control runs from the document to
 * the results array and then to each result's fields, with the same Scanner passed down the
 * levels. A failure at any level travels back up as the json::Result's error, so no part-filled
 * response reaches the caller.
 */
#include "core/sync/push_records.h"

#include "core/base/json_object_scan.h"

namespace tovlane::sync {
namespace {

using json::Key;
using json::kRequired;
using json::Scanner;

json::Result<Outcome> read_outcome(const json::Value& value) {
  return json::read_enum<Outcome>(value, {{"applied", Outcome::Applied}, {"rejected", Outcome::Rejected}});
}

// The type check comes first so that null or a number is reported as "a formatted UUID string"
// expected; a string that is no UUID gets read_uuid's own message instead.
json::Result<Uuid> read_command_id(const json::Value& value) {
  if (!value.is_string()) return fail(json::invalid_type(value, "a formatted UUID string"));
  return json::read_uuid(value);
}

json::Result<PushResult> scan_result(Scanner& s) {
  // The switch below goes by a key's position here, so "version" is case 2: reorder the two
  // together.
  static constexpr Key kKeys[] = {{"commandId", kRequired}, {"outcome", kRequired}, {"version"}, {"reason"}};
  return json::scan_object<PushResult>(s, kKeys, "struct PushResult", [&](PushResult& out, std::size_t key) {
    switch (key) {
      case 0: return json::scan_field(s, read_command_id, out.command_id);
      case 1: return json::scan_field(s, read_outcome, out.outcome);
      case 2: return json::scan_optional_field(s, json::read_i64, out.version);
      default: return json::scan_optional_field(s, json::read_string, out.reason);
    }
  });
}

json::Result<PushResponse> scan_response(Scanner& s) {
  static constexpr Key kKeys[] = {{"results", kRequired}};
  return json::scan_object<PushResponse>(s, kKeys, "struct PushResponse",
                                         [&](PushResponse& out, std::size_t) -> json::Result<Unit> {
                                           auto results = json::scan_array(s, scan_result);
                                           // Returns the array's error at once; value() below is
                                           // reached only on success.
                                           TOVLANE_TRY(results);
                                           out.results = std::move(results).value();
                                           return Unit{};
                                         });
}

}  // namespace

json::Result<PushResponse> read_push_response(std::string_view bytes) {
  return json::scan_document(bytes, scan_response);
}

}  // namespace tovlane::sync
