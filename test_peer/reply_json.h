#pragma once
// Replies and logged requests as JSON, for the executable's control API.
//
// A reply: {"status":429,"headers":[["Retry-After","120"]],"contentType":"application/json",
//   "body":"...","framing":"length"|"chunked"|"until-close","declaredLength":N,"headDelayMs":N,
//   "cutAfter":N,"stallAfter":N,"stallForMs":N,"dripBytes":N,"dripIntervalMs":N}
// Every key is optional; missing keys keep Reply's defaults.
#include <string>
#include <vector>

#include "core/base/json_reader.h"
#include "test_peer/reply.h"
#include "test_peer/request_log.h"

namespace tovlane::test_peer {

json::Result<Reply> read_reply(const json::Value& value);
std::string write_requests(const std::vector<LoggedRequest>& requests);

}  // namespace tovlane::test_peer
