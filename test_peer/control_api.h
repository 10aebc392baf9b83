#pragma once
// The executable's control API, for tests in other processes (browser and
// acceptance tests): routes under "/_peer/" on the peer itself, each guarded
// by a bearer token made for the run. None of them is logged.
#include <string>

#include "test_peer/peer.h"

namespace tovlane::test_peer {

class ControlApi {
 public:
  explicit ControlApi(Peer& peer);
  const std::string& token() const { return token_; }

 private:
  // The handler, answering 401 unless the request carries the token.
  Handler guarded(Handler handler) const;

  Peer& peer_;
  std::string token_;
};

// 32 random bytes from the operating system, as hex.
std::string random_hex_token();

}  // namespace tovlane::test_peer
