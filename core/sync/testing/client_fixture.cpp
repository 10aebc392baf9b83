/*
 * Gives tests whole devices that talk to a loopback peer. SetUp starts the peer and builds a
 * client for it; make_device then joins a scratch database, the list, that client or another
 * server, and a recording listener. The devices of a test share the peer and both manual clocks,
 * so advancing a clock affects them all. Sessions are issued by the peer directly and put into the
 * device's list, without going through its client.
 */
#include "core/sync/testing/client_fixture.h"

#include "core/base/random.h"

namespace tovlane::testing {

using namespace std::chrono_literals;

std::vector<std::string> RecordingListener::events() const {
  std::lock_guard hold(mutex_);
  return events_;
}

void RecordingListener::clear() {
  std::lock_guard hold(mutex_);
  events_.clear();
}

bool RecordingListener::wait_for(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock hold(mutex_);
  // Counts the events since the last clear, so those recorded before the call count too and may
  // end the wait at once.
  return changed_.wait_for(hold, timeout, [&] { return events_.size() >= count; });
}

void RecordingListener::note(const std::string& event) {
  {
    std::lock_guard hold(mutex_);
    events_.push_back(event);
  }
  changed_.notify_all();
  // Runs after the mutex is released, so a hook may call events() or clear() without a deadlock. A
  // waiter can wake before the hook has finished.
  if (hook) hook(event);
}

namespace {

std::shared_ptr<const sync::Server> http_for(const test_peer::Peer& peer) {
  auto http = sync::Http::create(peer.base(), peer.base(), "Tovlane/0.1.5",
                                 sync::HttpOptions{peer.ca_file().string(), 10s, 10s});
  EXPECT_TRUE(http.ok());
  return std::make_shared<sync::Http>(std::move(http).value());
}

}  // namespace

void ClientTest::SetUp() {
  auto started = test_peer::Peer::start();
  ASSERT_TRUE(started) << started.error();
  peer_ = std::move(started).value();
  http_ = http_for(*peer_);
}

std::unique_ptr<Device> ClientTest::make_device(client::Durations durations,
                                                std::shared_ptr<const sync::Server> server) {
  auto device = std::make_unique<Device>();
  auto store = store::Store::open(device->dir.file("tovlane.db"), device->credentials);
  EXPECT_TRUE(store.ok()) << store.error();
  device->list = std::make_shared<ListLock>(
      Tovlane::with_store(std::move(*store), utc_, std::make_shared<SeededRandom>(11)));
  client::Options options{durations, utc_, monotonic_, std::make_shared<SeededRandom>(5)};
  // Without a server of its own the device uses the shared client from SetUp.
  device->client = std::make_unique<Client>(device->list, server ? server : http_, device->dir.path(), "computer",
                                            std::move(options));
  device->client->set_listener(device->listener);
  return device;
}

model::Session ClientTest::sign_in(Device& device, const std::string& email, std::int64_t lifetime) {
  peer_->identity().set_expires_in(lifetime);
  const test_peer::IssuedTokens issued = peer_->identity().sign_in(email);
  model::Session session = model::Session::from_tokens(
      model::Tokens{issued.access_token, issued.refresh_token, issued.expires_in}, utc_->now());
  EXPECT_TRUE(device.facade()->store_session(session).ok());
  return session;
}

// Leaves the token lifetime as last set on the peer, unlike sign_in.
model::Session ClientTest::adopt(Device& device, const std::string& email) {
  const test_peer::IssuedTokens issued = peer_->identity().sign_in(email);
  model::Session session = model::Session::from_tokens(
      model::Tokens{issued.access_token, issued.refresh_token, issued.expires_in}, utc_->now());
  EXPECT_TRUE(device.facade()->adopt_session(session, device.dir.path(), utc_->now()).ok());
  return session;
}

// The peer has to run first, since the client needs its address and CA file; stopping it
// afterwards leaves an address where nothing answers.
std::shared_ptr<const sync::Server> ClientTest::unreachable_server() {
  auto started = test_peer::Peer::start();
  EXPECT_TRUE(started) << started.error();
  stopped_peer_ = std::move(started).value();
  auto server = http_for(*stopped_peer_);
  stopped_peer_->stop();
  return server;
}

}  // namespace tovlane::testing
