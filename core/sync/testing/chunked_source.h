#pragma once
// A stream body handed out in pieces of a fixed size, for reading the event
// stream without a network.
#include <cstddef>
#include <string>

#include "core/sync/pokes.h"

namespace tovlane::sync::testing {

class ChunkedSource final : public ByteSource {
 public:
  ChunkedSource(std::string body, std::size_t piece) : body_(std::move(body)), piece_(piece) {}
  bool fill(std::string& buffer) override {
    if (offset_ >= body_.size()) return false;
    buffer.append(body_, offset_, piece_);
    offset_ += piece_;
    return true;
  }

 private:
  std::string body_;
  std::size_t piece_;
  std::size_t offset_ = 0;
};

}  // namespace tovlane::sync::testing
