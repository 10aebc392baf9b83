/*
 * Hooks request handlers into the peer and answers questions about past requests from the peer's
 * log, so neither class keeps a count of its own.
 */
#include "test_peer/usage_and_files.h"

#include "test_peer/peer.h"

namespace tovlane::test_peer {

UsageEndpoint::UsageEndpoint(Peer& peer) : peer_(peer) {
  // The handler holds `this`, so the endpoint must outlive its use by the peer. The lock is needed
  // because a test may set the status while a request is answered.
  peer.serve("POST", kUsagePath, [this](const LoggedRequest&) {
    std::lock_guard lock(mutex_);
    return Reply::empty(status_);
  });
}

void UsageEndpoint::set_status(int status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

std::vector<LoggedRequest> UsageEndpoint::events() const { return peer_.log().matching("POST", kUsagePath); }

void StaticFiles::put(const std::string& path, std::string bytes, std::string content_type) {
  Reply reply = Reply::json(200, std::move(bytes));
  reply.content_type = std::move(content_type);
  peer_.serve("GET", path, [reply = std::move(reply)](const LoggedRequest&) { return reply; });
}

std::size_t StaticFiles::downloads(const std::string& path) const { return peer_.log().matching("GET", path).size(); }

}  // namespace tovlane::test_peer
