#pragma once
// Puts a Reply on the wire through cpp-httplib: the head now, the body
// through a content provider that honours the reply's faults.
#include <memory>

#include "test_peer/reply.h"
#include "test_peer/stop_signal.h"

namespace httplib {
struct Response;
}

namespace tovlane::test_peer {

// Waits the reply's head delay (the caller's thread is the request's), then
// fills `response`. `stop` ends waits early and cuts the body.
void send_reply(std::shared_ptr<const Reply> reply, httplib::Response& response, StopSignal& stop);

}  // namespace tovlane::test_peer
