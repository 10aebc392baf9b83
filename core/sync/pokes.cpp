#include "core/sync/pokes.h"

#include <string_view>

#include "core/base/text.h"

namespace tovlane::sync {
Pokes::Pokes(std::unique_ptr<https::Connection> connection, std::unique_ptr<https::Transfer> transfer)
    : connection_(std::move(connection)), transfer_(std::move(transfer)) {}

Pokes::~Pokes() { transfer_.reset(); }

bool Pokes::next() {
  std::string line;
  std::string event;
  while (!ended_) {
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

// One line up to and including its line feed (or the body's last bytes);
// false at the end of the body and on any failure.
bool Pokes::read_line(std::string& line) {
  line.clear();
  std::string& buffer = transfer_->body();
  while (true) {
    const std::size_t feed = buffer.find('\n');
    const std::size_t take = feed == std::string::npos ? buffer.size() : feed + 1;
    if (line.size() + take > kMaxLineBytes) return false;  // "a stream line is too long"
    line.append(buffer, 0, take);
    buffer.erase(0, take);
    if (feed != std::string::npos) break;
    if (transfer_->body_done()) {
      if (line.empty()) return false;
      break;
    }
    if (transfer_->wait_body() != CURLE_OK) return false;
  }
  return is_valid_utf8(line);
}

}  // namespace tovlane::sync
