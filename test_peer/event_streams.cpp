/*
 * Holds event-stream answers open and lets other threads write to them by channel. A reply from
 * open() carries a callback that registers a stream when the peer runs it, stays in run() until
 * the stream ends, and then removes it. The senders only change queues and flags under mutex_ and
 * signal changed_; the writing itself is done by the thread that runs the callback. The same
 * condition variable wakes the waiting tests, so each change to the shared state is followed by a
 * notify_all.
 */
#include "test_peer/event_streams.h"

#include <algorithm>

namespace tovlane::test_peer {

// Nothing is registered until the callback runs, so text sent between open() and that moment is
// lost; wait_for_open tells a test when sending can begin.
Reply EventStreams::open(std::string channel) {
  Reply reply;
  reply.content_type = "text/event-stream";
  reply.headers.emplace_back("Cache-Control", "no-cache");
  reply.stream = [this, channel = std::move(channel)](BodyWriter& writer) {
    std::list<Stream>::iterator stream;
    {
      std::lock_guard lock(mutex_);
      // A std::list keeps its elements in place while other streams come and go, which run() needs
      // because it holds a reference across unlocked writes.
      streams_.push_back(Stream{channel, {}, Stream::End::None});
      stream = std::prev(streams_.end());
    }
    changed_.notify_all();
    bool clean = run(*stream, writer);
    {
      std::lock_guard lock(mutex_);
      streams_.erase(stream);
    }
    // Wakes both kinds of waiter. run() counts a disconnect before the stream is erased but does
    // not signal it, so wait_for_disconnects depends on this call.
    changed_.notify_all();
    return clean;
  };
  return reply;
}

// Writes the stream's text as it comes; true when it ended cleanly.
bool EventStreams::run(Stream& stream, BodyWriter& writer) {
  std::unique_lock lock(mutex_);
  for (;;) {
    auto ready = [&] { return shut_down_ || stream.end != Stream::End::None || !stream.outgoing.empty(); };
    // With a zero interval the wait has no timeout, and the comma expression makes it count as
    // woken. False means that the interval passed with nothing to do.
    bool woken = heartbeat_.count() > 0 ? changed_.wait_for(lock, heartbeat_, ready)
                                        : (changed_.wait(lock, ready), true);
    // A cut or a shutdown drops text still queued, while a close first lets the queue drain:
    // send("a") then close writes "a" before returning true.
    if (shut_down_ || stream.end == Stream::End::Cut) return false;
    if (stream.outgoing.empty() && stream.end == Stream::End::Close) return true;
    std::string text = ":\n";
    if (woken && !stream.outgoing.empty()) {
      text = std::move(stream.outgoing.front());
      stream.outgoing.pop_front();
    } else if (woken) {
      continue;
    }
    // The lock is released so that a slow client can't hold up senders and other streams. The text
    // has already been moved out of the queue.
    lock.unlock();
    bool written = writer.write(text);
    lock.lock();
    // A failed write is the only sign that the client went away, so an idle stream without
    // heartbeats doesn't notice it until the next send.
    if (!written) {
      auto found = std::find_if(disconnects_.begin(), disconnects_.end(),
                                [&](const auto& entry) { return entry.first == stream.channel; });
      if (found == disconnects_.end()) {
        disconnects_.emplace_back(stream.channel, 1);
      } else {
        ++found->second;
      }
      return false;
    }
  }
}

// Each matching stream gets its own copy. With no stream open on the channel the text is dropped,
// not kept for a later one.
void EventStreams::send(std::string_view channel, std::string_view text) {
  {
    std::lock_guard lock(mutex_);
    for (Stream& stream : streams_) {
      if (stream.channel == channel) stream.outgoing.emplace_back(text);
    }
  }
  changed_.notify_all();
}

// Marks only the streams open now; one opened on the channel later starts unmarked.
void EventStreams::close(std::string_view channel) {
  {
    std::lock_guard lock(mutex_);
    for (Stream& stream : streams_) {
      if (stream.channel == channel) stream.end = Stream::End::Close;
    }
  }
  changed_.notify_all();
}

void EventStreams::cut(std::string_view channel) {
  {
    std::lock_guard lock(mutex_);
    for (Stream& stream : streams_) {
      if (stream.channel == channel) stream.end = Stream::End::Cut;
    }
  }
  changed_.notify_all();
}

void EventStreams::set_heartbeat(std::chrono::milliseconds interval) {
  {
    std::lock_guard lock(mutex_);
    heartbeat_ = interval;
  }
  changed_.notify_all();
}

// Doesn't lock, because the wait predicate calls it with the mutex already held and std::mutex
// can't be locked twice by one thread.
std::size_t EventStreams::count_open(std::string_view channel) const {
  return static_cast<std::size_t>(std::count_if(streams_.begin(), streams_.end(),
                                                [&](const Stream& s) { return s.channel == channel; }));
}

std::size_t EventStreams::open_count(std::string_view channel) const {
  std::lock_guard lock(mutex_);
  return count_open(channel);
}

std::size_t EventStreams::disconnects(std::string_view channel) const {
  std::lock_guard lock(mutex_);
  for (const auto& [name, count] : disconnects_) {
    if (name == channel) return count;
  }
  return 0;
}

bool EventStreams::wait_for_open(std::string_view channel, std::size_t count,
                                 std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return count_open(channel) == count; });
}

// Disconnect counts only grow, so reaching `count` is enough, whereas wait_for_open needs the
// exact number. A channel without an entry has had none and satisfies only a count of 0.
bool EventStreams::wait_for_disconnects(std::string_view channel, std::size_t count,
                                        std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    for (const auto& [name, seen] : disconnects_) {
      if (name == channel) return seen >= count;
    }
    return count == 0;
  });
}

// The flag is not reset, so a stream opened afterwards ends on its first pass without writing.
// This call doesn't wait for the running streams to finish.
void EventStreams::shut_down() {
  {
    std::lock_guard lock(mutex_);
    shut_down_ = true;
  }
  changed_.notify_all();
}

}  // namespace tovlane::test_peer
