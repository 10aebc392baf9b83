#pragma once
// The client of the two remote services: the sync service (pull, push, the
// event stream) and the sign-in service (sign-in link, code exchange,
// refresh, sign-out). Each operation is one blocking HTTPS request whose
// answer is status-checked, size-bounded and read strictly; every failure is
// a ServerError. It keeps no state between calls: tokens come with each call,
// and nothing is retried except a pull's smaller pages. Shared read-only by
// every thread that syncs or signs in.
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/account_records.h"
#include "core/model/wire_command.h"
#include "core/sync/pokes.h"
#include "core/sync/pull_page.h"
#include "core/sync/push_records.h"
#include "core/sync/server_error.h"

namespace tovlane::sync {

// How the sync engine and sign-in reach the services; Http is the one real
// implementation.
class Server {
 public:
  virtual ~Server() = default;
  virtual ServerResult<PullPage> pull(std::string_view access_token, std::int64_t after) const = 0;
  // The results as the server lists them, unmatched against the commands.
  virtual ServerResult<std::vector<PushResult>> push(std::string_view access_token,
                                                     std::span<const model::WireCommand> commands) const = 0;
  virtual ServerResult<std::unique_ptr<EventStream>> open_stream(std::string_view access_token) const = 0;
  virtual ServerResult<Unit> request_sign_in_link(std::string_view email) const = 0;
  virtual ServerResult<model::Tokens> redeem(std::string_view code) const = 0;
  virtual ServerResult<model::Tokens> refresh(std::string_view refresh_token) const = 0;
  virtual ServerResult<Unit> revoke(std::string_view refresh_token) const = 0;
};

// The app uses the defaults. Tests give the CA of their loopback peer and
// shorter timeouts; verification is never switched off.
struct HttpOptions {
  std::string ca_file;  // empty: the system's trust store
  std::chrono::milliseconds request_timeout{30'000};
  std::chrono::milliseconds stream_timeout{60'000};
};

class Http final : public Server {
 public:
  // Trailing "/" are removed from both base URLs. A user agent that cannot be
  // a header value fails with Network "builder error".
  static ServerResult<Http> create(std::string_view api_url, std::string_view identity_url,
                                   std::string_view user_agent, HttpOptions options = {});

  // One pull with an explicit page size.
  ServerResult<PullPage> pull_page(std::string_view access_token, std::int64_t after, std::uint32_t limit) const;

  // Pages of 500; only when an answer is too large, 50, then 5, then 1.
  ServerResult<PullPage> pull(std::string_view access_token, std::int64_t after) const override;
  ServerResult<std::vector<PushResult>> push(std::string_view access_token,
                                             std::span<const model::WireCommand> commands) const override;
  ServerResult<std::unique_ptr<EventStream>> open_stream(std::string_view access_token) const override;
  ServerResult<Unit> request_sign_in_link(std::string_view email) const override;
  ServerResult<model::Tokens> redeem(std::string_view code) const override;
  ServerResult<model::Tokens> refresh(std::string_view refresh_token) const override;
  ServerResult<Unit> revoke(std::string_view refresh_token) const override;

 private:
  struct Call;
  Http(std::string api_url, std::string identity_url, std::string user_agent, HttpOptions options);
  // Starts the exchange; a call with a body must outlive the transfer.
  ServerResult<std::unique_ptr<https::Transfer>> send(https::Connection& connection, const Call& call) const;
  // Sends on this thread's connection and checks the head only.
  ServerResult<Unit> send_unread(const Call& call) const;
  // Sends on this thread's connection and reads the answer with `read`.
  template <class Read>
  auto send_reading(const Call& call, Read read) const;

  std::string api_url_;
  std::string identity_url_;
  std::string user_agent_;
  HttpOptions options_;
};

}  // namespace tovlane::sync
