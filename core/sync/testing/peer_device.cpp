/*
 * Sets up what a test device needs: an HTTP client for the peer, a locked list over a database
 * file, and a session from tokens the peer issued. The functions share no state. Failures are
 * recorded as non-fatal googletest failures, so the calling test runs on and must check for a null
 * list before using it.
 */
#include "core/sync/testing/peer_device.h"

#include <gtest/gtest.h>

#include <utility>

#include "core/store/store.h"
#include "test_peer/identity_service.h"

namespace tovlane::sync::testing {

Http peer_client(const std::string& base, const std::string& ca_file,
                 std::chrono::milliseconds timeout) {
  auto http = Http::create(base, base, "Tovlane/0.1.5", HttpOptions{ca_file, timeout, timeout});
  EXPECT_TRUE(http.ok()) << http.error().message();
  return std::move(http).value();
}

std::unique_ptr<ListLock> open_list(const std::string& path,
                                    std::shared_ptr<store::CredentialStore> credentials,
                                    std::shared_ptr<Clock> clock,
                                    std::shared_ptr<RandomSource> random) {
  auto store = store::Store::open(path, std::move(credentials));
  if (!store) {
    // ADD_FAILURE records the failure but does not leave the function, hence the explicit null.
    ADD_FAILURE() << "the store at " << path << " did not open: " << store.error();
    return nullptr;
  }
  return std::make_unique<ListLock>(
      Tovlane::with_store(std::move(*store), std::move(clock), std::move(random)));
}

model::Session signed_in_session(test_peer::Peer& peer, std::string_view email, Timestamp now) {
  const test_peer::IssuedTokens issued = peer.identity().sign_in(email);
  return model::Session::from_tokens(
      model::Tokens{issued.access_token, issued.refresh_token, issued.expires_in}, now);
}

}  // namespace tovlane::sync::testing
