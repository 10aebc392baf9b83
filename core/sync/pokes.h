#pragma once
// The sync service's event stream, read as server-sent events: one item for
// every event named "poke". Only "event:" lines and the blank line that ends
// an event are read; everything else is passed over.
#include <atomic>
#include <memory>
#include <string>

#include "core/sync/transfer.h"

namespace tovlane::sync {

// The open event stream; dropping it closes its connection.
class EventStream {
 public:
  virtual ~EventStream() = default;
  // Blocks until a poke arrives (true) or the stream ends (false): its end,
  // a failed read, bytes that are not UTF-8, a line over 65,536 bytes, or a
  // wait for bytes longer than the stream's timeout. Once it has ended it
  // ends again at once. Nothing is reported; the caller reconnects.
  virtual bool next() = 0;
  // Ends the stream from another thread (the reader keeps it alive): a
  // next() under way, or any later one, returns false.
  virtual void interrupt() = 0;
};

// Where the stream's bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Appends the next bytes to `buffer` (which holds at most kBufferBytes
  // unread ones); false at the end of the body or on any failure.
  virtual bool fill(std::string& buffer) = 0;
  // Called from another thread: a fill() under way, or any later one, may
  // return false at once.
  virtual void interrupt() {}
};

class Pokes final : public EventStream {
 public:
  explicit Pokes(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {}

  bool next() override;
  void interrupt() override;

  // Bytes read from the connection at a time, and the longest line.
  static constexpr std::size_t kBufferBytes = 8192;
  static constexpr std::size_t kMaxLineBytes = 65536;

 private:
  bool read_line(std::string& line);

  std::unique_ptr<ByteSource> source_;
  std::string buffer_;
  bool ended_ = false;
  std::atomic<bool> interrupted_{false};
};

// The body of an exchange whose head said 2xx, as a ByteSource; it owns the
// connection, so dropping it closes the connection.
class TransferSource final : public ByteSource {
 public:
  TransferSource(std::unique_ptr<https::Connection> connection, std::unique_ptr<https::Transfer> transfer);
  ~TransferSource() override;
  bool fill(std::string& buffer) override;
  void interrupt() override;

 private:
  std::unique_ptr<https::Connection> connection_;
  std::unique_ptr<https::Transfer> transfer_;  // ends before its connection
};

}  // namespace tovlane::sync
