/*
 * Accepts loopback connections on one background thread, one at a time, and answers with a fixed
 * 404 after recording what the client sent. start opens the socket before it launches the thread;
 * stop raises a flag that the thread checks between short polls, then joins it. The connection
 * count and the received bytes are shared with calling threads under the mutex.
 */
#include "test_peer/plain_listener.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tovlane::test_peer {
namespace {

constexpr int kPollMilliseconds = 50;
constexpr std::string_view kAnswer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

}  // namespace

PlainListener::~PlainListener() { stop(); }

Expected<std::uint16_t, std::string> PlainListener::start() {
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) return fail(std::string("could not open a socket: ") + std::strerror(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname below writes the chosen port back into address.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(socket_, 16) != 0 ||
      ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Saved before close, which may overwrite errno.
    std::string reason = std::strerror(errno);
    ::close(socket_);
    socket_ = -1;
    return fail("could not listen on 127.0.0.1: " + reason);
  }
  thread_ = std::thread([this] { accept_loop(); });
  return ntohs(address.sin_port);
}

// The thread polls the socket until it is joined, so closing first would pull the descriptor from
// under it. A second call, such as the destructor's, finds nothing left to do.
void PlainListener::stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
}

std::size_t PlainListener::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

std::string PlainListener::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

void PlainListener::accept_loop() {
  while (!stopping_) {
    pollfd waiting{socket_, POLLIN, 0};
    if (::poll(&waiting, 1, kPollMilliseconds) <= 0) continue;
    int connection = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    {
      // Counted before the answer goes out, and unlocked before serve, which locks the same mutex
      // itself.
      std::lock_guard lock(mutex_);
      ++connections_;
    }
    serve(connection);
    ::close(connection);
  }
}

// Keeps what the client sends until it pauses, then answers 404 and closes.
void PlainListener::serve(int connection) {
  char buffer[4096];
  for (;;) {
    pollfd waiting{connection, POLLIN, 0};
    // 200ms of silence counts as the end of the request, so bytes without a blank line are still
    // recorded and answered.
    if (::poll(&waiting, 1, 4 * kPollMilliseconds) <= 0) break;
    ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    std::lock_guard lock(mutex_);
    received_.append(buffer, static_cast<std::size_t>(got));
    if (received_.find("\r\n\r\n") != std::string::npos) break;
  }
  ::send(connection, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL);
}

}  // namespace tovlane::test_peer
