// tovlane-test-peer: prints "READY BASE CAFILE TOKEN" and serves until its
// standard input closes. BASE is the peer's https origin, CAFILE the run's CA
// to trust, TOKEN the bearer that the control API under "/_peer/" requires.
#include <cerrno>
#include <cstdio>

#include <unistd.h>

#include "test_peer/control_api.h"
#include "test_peer/peer.h"

int main() {
  auto peer = tovlane::test_peer::Peer::start();
  if (!peer) {
    std::fprintf(stderr, "%s\n", peer.error().c_str());
    return 1;
  }
  tovlane::test_peer::ControlApi control(**peer);
  std::printf("READY %s %s %s\n", (*peer)->base().c_str(), (*peer)->ca_file().c_str(), control.token().c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "test peer: %s\n", (*peer)->faults().describe().c_str());
  char buffer[256];
  for (;;) {
    ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got == 0 || (got < 0 && errno != EINTR)) break;
  }
  (*peer)->stop();
  return 0;
}
