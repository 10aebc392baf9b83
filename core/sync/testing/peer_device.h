#pragma once
// Test support: a device that syncs with the loopback peer. The client
// trusts the peer's CA; the list is a facade over a database file of its own,
// behind the list lock, as every thread of the app shares it.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/clock.h"
#include "core/base/random.h"
#include "core/model/account_records.h"
#include "core/store/credential_store.h"
#include "core/sync/http.h"
#include "core/sync/syncer.h"
#include "test_peer/peer.h"

namespace tovlane::sync::testing {

// A client of the peer at `base` trusting `ca_file`; a test failure (and an
// unusable client) when it cannot be made.
Http peer_client(const std::string& base, const std::string& ca_file,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The facade over the database at `path` (made when missing) behind its
// lock; null, with a test failure, when the store does not open.
std::unique_ptr<ListLock> open_list(const std::string& path,
                                    std::shared_ptr<store::CredentialStore> credentials,
                                    std::shared_ptr<Clock> clock,
                                    std::shared_ptr<RandomSource> random);

// Signs the address in at the peer directly and gives the session a client
// would store at `now`.
model::Session signed_in_session(test_peer::Peer& peer, std::string_view email, Timestamp now);

}  // namespace tovlane::sync::testing
