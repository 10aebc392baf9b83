#pragma once
// A plain-http listener beside the TLS one. It records every connection and
// every byte it receives, so a test can show that an https-only client sent
// nothing to an http address (directly or through a redirect).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "core/base/expected.h"

namespace tovlane::test_peer {

class PlainListener {
 public:
  PlainListener() = default;
  ~PlainListener();
  PlainListener(const PlainListener&) = delete;
  PlainListener& operator=(const PlainListener&) = delete;

  // Binds 127.0.0.1 on a free port and starts accepting; returns the port.
  Expected<std::uint16_t, std::string> start();
  void stop();

  std::size_t connections() const;
  std::string received() const;

 private:
  void accept_loop();
  void serve(int connection);

  int socket_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::size_t connections_ = 0;  // guarded by mutex_
  std::string received_;         // guarded by mutex_
};

}  // namespace tovlane::test_peer
