#pragma once
// Test support: sync clients on a scratch database against the loopback peer,
// with a manual UTC clock, a manual monotonic clock, a seeded random source
// and a listener that records what it was told.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/store/memory_credential_store.h"
#include "core/store/testing/scratch.h"
#include "core/sync/client.h"
#include "test_peer/identity_service.h"
#include "test_peer/peer.h"

namespace tovlane::testing {

// Records "account", "list" and "poked" in the order they came; a hook runs
// on each call, on the caller's thread.
class RecordingListener final : public Listener {
 public:
  std::function<void(const std::string& event)> hook;

  void account_changed() override { note("account"); }
  void list_changed() override { note("list"); }
  void poked() override { note("poked"); }

  std::vector<std::string> events() const;
  void clear();
  // Waits until `count` events were recorded; false after `timeout`.
  bool wait_for(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  void note(const std::string& event);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> events_;
};

// One device: its database, credentials and client.
struct Device {
  store::testing::ScratchDir dir;
  std::shared_ptr<store::MemoryCredentialStore> credentials = std::make_shared<store::MemoryCredentialStore>();
  std::shared_ptr<ListLock> list;
  std::unique_ptr<Client> client;
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();

  // The list, held until the end of the caller's statement: the device's
  // loops use it from their own threads.
  ListLock::Guard facade() { return std::move(list->lock().value()); }
};

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // A device whose client talks to `server` (the peer's by default).
  std::unique_ptr<Device> make_device(client::Durations durations = {},
                                      std::shared_ptr<const sync::Server> server = nullptr);
  // Signs `email` in at the peer and stores the session on the device, its
  // access token valid for `lifetime` seconds.
  model::Session sign_in(Device& device, const std::string& email = "ann@example.com", std::int64_t lifetime = 3600);
  // Signs `email` in as a sign-in link does: the session adopted, and the
  // list emptied when it belonged to another account.
  model::Session adopt(Device& device, const std::string& email);
  // A client of a peer that has stopped: every request fails to connect.
  std::shared_ptr<const sync::Server> unreachable_server();
  std::size_t requests(const char* method, const char* path) { return peer_->log().matching(method, path).size(); }

  std::unique_ptr<test_peer::Peer> peer_;
  std::unique_ptr<test_peer::Peer> stopped_peer_;
  std::shared_ptr<const sync::Server> http_;
  std::shared_ptr<ManualClock> utc_ = std::make_shared<ManualClock>(Timestamp::from_unix(1741006800, 250'000'000));
  std::shared_ptr<ManualMonotonicClock> monotonic_ = std::make_shared<ManualMonotonicClock>();
};

}  // namespace tovlane::testing
