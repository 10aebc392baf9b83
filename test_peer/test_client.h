#pragma once
// cpp-httplib's TLS client set up for the peer's self-checks: it trusts the
// run's CA only, verifies the peer, and sends paths exactly as written.
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "test_peer/peer.h"

namespace tovlane::test_peer {

inline int port_of(const std::string& base) { return std::stoi(base.substr(base.rfind(':') + 1)); }

inline std::unique_ptr<httplib::SSLClient> trusting_client(
    Peer& peer, std::chrono::milliseconds read_timeout = std::chrono::seconds(5)) {
  auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port_of(peer.base()));
  client->set_ca_cert_path(peer.ca_file().c_str());
  client->enable_server_certificate_verification(true);
  client->set_read_timeout(read_timeout);
  client->set_connection_timeout(std::chrono::seconds(5));
  client->set_url_encode(false);
  return client;
}

inline httplib::Headers bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

// A started peer and a client that trusts it, for each test.
class PeerFixture : public testing::Test {
 protected:
  void SetUp() override {
    auto started = Peer::start();
    ASSERT_TRUE(started) << started.error();
    peer_ = std::move(started).value();
    client_ = trusting_client(*peer_);
  }

  std::unique_ptr<Peer> peer_;
  std::unique_ptr<httplib::SSLClient> client_;
};

}  // namespace tovlane::test_peer
