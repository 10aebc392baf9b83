/*
 * Writes the account state as one JSON object, field by field in a fixed order.
 */
#include "core/sync/account_view.h"

#include "core/base/json_writer.h"

namespace tovlane {

std::string AccountView::to_json() const {
  const auto text = [](json::Writer& writer, const std::string& value) { writer.string(value); };
  json::Writer writer;
  writer.begin_object();
  writer.key("signedIn").boolean(signed_in);
  // A missing value is written as null and its key is kept, so the object has the same keys in
  // each state.
  writer.key("email").optional(email, text);
  writer.key("syncing").boolean(syncing);
  writer.key("lastSynced").optional(last_synced, [](json::Writer& w, const Timestamp& time) { w.timestamp(time); });
  writer.key("problem").optional(problem, text);
  writer.key("listEmail").optional(list_email, text);
  writer.end_object();
  return writer.take();
}

}  // namespace tovlane
