#pragma once
// Long-lived event-stream answers ("event: poke" lines, as server-sent
// events). Each open stream belongs to a channel (an account, or "" for
// scripted use); a test or the sync service sends text to a channel and every
// stream open on it writes that text. Streams send a comment line as a
// heartbeat (so a client that went away is noticed) unless told to be silent.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <list>
#include <mutex>
#include <string>
#include <string_view>

#include "test_peer/reply.h"

namespace tovlane::test_peer {

inline constexpr std::string_view kPokeEvent = "event: poke\n\n";

class EventStreams {
 public:
  // A reply that stays open on `channel` until the client goes, the channel
  // is closed or cut, or the peer stops.
  Reply open(std::string channel);

  // Sends raw text to every stream open on `channel`.
  void send(std::string_view channel, std::string_view text);
  void poke(std::string_view channel) { send(channel, kPokeEvent); }
  // Ends the channel's streams: cleanly (the body ends) or cut (the
  // connection closes without the chunked body's end).
  void close(std::string_view channel);
  void cut(std::string_view channel);

  // A heartbeat interval of zero makes new and open streams silent.
  void set_heartbeat(std::chrono::milliseconds interval);

  std::size_t open_count(std::string_view channel) const;
  // How many streams of the channel ended because the client went away.
  std::size_t disconnects(std::string_view channel) const;
  // Waits until `open_count(channel) == count`; false after `timeout`.
  bool wait_for_open(std::string_view channel, std::size_t count, std::chrono::milliseconds timeout) const;
  bool wait_for_disconnects(std::string_view channel, std::size_t count, std::chrono::milliseconds timeout) const;

  // Ends every stream; called when the peer stops.
  void shut_down();

 private:
  struct Stream {
    std::string channel;
    std::deque<std::string> outgoing;
    enum class End { None, Close, Cut } end = End::None;
  };
  bool run(Stream& stream, BodyWriter& writer);
  std::size_t count_open(std::string_view channel) const;  // mutex_ held

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::list<Stream> streams_;
  std::list<std::pair<std::string, std::size_t>> disconnects_;
  std::chrono::milliseconds heartbeat_{200};
  bool shut_down_ = false;
};

}  // namespace tovlane::test_peer
