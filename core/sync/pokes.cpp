#include "core/sync/pokes.h"

#include <string_view>

#include "core/base/text.h"

namespace tovlane::sync {

bool Pokes::next() {
  std::string line;
  std::string event;
  while (!ended_ && !interrupted_.load()) {
    if (!read_line(line)) {
      ended_ = true;
      break;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty()) {
      if (event == "poke") return true;
      event.clear();
    } else if (line.starts_with("event:")) {
      event = trim_white_space(std::string_view(line).substr(6));
    }
  }
  return false;
}

void Pokes::interrupt() {
  interrupted_.store(true);
  source_->interrupt();
}

// One line up to and including its line feed (or the body's last bytes);
// false at the end of the body and on any failure.
bool Pokes::read_line(std::string& line) {
  line.clear();
  while (true) {
    const std::size_t feed = buffer_.find('\n');
    const std::size_t take = feed == std::string::npos ? buffer_.size() : feed + 1;
    if (line.size() + take > kMaxLineBytes) return false;  // a stream line is too long
    line.append(buffer_, 0, take);
    buffer_.erase(0, take);
    if (feed != std::string::npos) break;
    if (!source_->fill(buffer_)) {
      if (line.empty()) return false;
      break;  // the body's last line, without a line feed
    }
  }
  return is_valid_utf8(line);
}

TransferSource::TransferSource(std::unique_ptr<https::Connection> connection,
                               std::unique_ptr<https::Transfer> transfer)
    : connection_(std::move(connection)), transfer_(std::move(transfer)) {}

TransferSource::~TransferSource() { transfer_.reset(); }

void TransferSource::interrupt() { transfer_->interrupt(); }

bool TransferSource::fill(std::string& buffer) {
  std::string& received = transfer_->body();
  while (received.empty()) {
    if (transfer_->body_done()) return false;
    if (transfer_->wait_body() != CURLE_OK) return false;
  }
  buffer.append(received);
  received.clear();
  return true;
}

}  // namespace tovlane::sync
