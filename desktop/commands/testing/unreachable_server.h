#pragma once
// Remote services that cannot be reached, as when offline: every request
// fails with a network error and nothing leaves the process. For tests and
// for a test host without a peer.
#include "core/sync/http.h"

namespace tovlane::desktop::testing {

class UnreachableServer final : public sync::Server {
 public:
  sync::ServerResult<sync::PullPage> pull(std::string_view, std::int64_t) const override { return unreachable(); }
  sync::ServerResult<std::vector<sync::PushResult>> push(std::string_view,
                                                         std::span<const model::WireCommand>) const override {
    return unreachable();
  }
  sync::ServerResult<std::unique_ptr<sync::EventStream>> open_stream(std::string_view) const override {
    return unreachable();
  }
  sync::ServerResult<Unit> request_sign_in_link(std::string_view) const override { return unreachable(); }
  sync::ServerResult<model::Tokens> redeem(std::string_view) const override { return unreachable(); }
  sync::ServerResult<model::Tokens> refresh(std::string_view) const override { return unreachable(); }
  sync::ServerResult<Unit> revoke(std::string_view) const override { return unreachable(); }

 private:
  static Unexpected<sync::ServerError> unreachable() { return fail(sync::network_error("no service here")); }
};

}  // namespace tovlane::desktop::testing
