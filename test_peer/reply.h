#pragma once
// What the peer answers to one request: a status, headers and a body, with
// the ways a real server can misbehave (a late head, a wrong length, a cut
// or stalled connection, a slow drip of bytes).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovlane::test_peer {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Long enough to outlast any client timeout; the peer's stop ends it.
inline constexpr std::chrono::milliseconds kForever = std::chrono::hours(24);

// How the body's end is marked on the wire.
enum class Framing {
  Length,      // "Content-Length" (the body's size, or `declared_length`)
  Chunked,     // "Transfer-Encoding: chunked"
  UntilClose,  // no length at all: the body ends when the connection closes
};

class BodyWriter;

struct Reply {
  int status = 200;
  Headers headers;
  std::string content_type = "application/json";
  std::string body;
  Framing framing = Framing::Length;
  // Sent as "Content-Length" in place of the body's size; a body shorter
  // than this is followed by a cut connection.
  std::optional<std::uint64_t> declared_length;
  // Waits before the status line (kForever: a stall before the head).
  std::chrono::milliseconds head_delay{0};
  // Closes the connection after this many body bytes.
  std::optional<std::size_t> cut_after;
  // Sends nothing for `stall_for` once this many body bytes are out.
  std::optional<std::size_t> stall_after;
  std::chrono::milliseconds stall_for = kForever;
  // Sends the body in pieces of `drip_bytes`, waiting `drip_interval` before each.
  std::size_t drip_bytes = 0;
  std::chrono::milliseconds drip_interval{0};
  // A body written while the connection stays open (an event stream); it
  // replaces `body` and is sent chunked. Returning false cuts the connection.
  std::function<bool(BodyWriter&)> stream;

  static Reply json(int status, std::string body) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
  }
  static Reply empty(int status) {
    Reply reply;
    reply.status = status;
    reply.content_type.clear();
    return reply;
  }
  Reply& header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
};

// Writes body bytes of a reply that is being sent.
class BodyWriter {
 public:
  virtual ~BodyWriter() = default;
  // False once the client has gone (or the peer is stopping).
  virtual bool write(std::string_view bytes) = 0;
  // Waits; false when the peer is stopping.
  virtual bool wait(std::chrono::milliseconds duration) = 0;
};

}  // namespace tovlane::test_peer
