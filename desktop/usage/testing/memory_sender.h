#pragma once
// Test support: a usage sender that keeps the bodies it is given, in order,
// and lets a test wait for them.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/usage/sender.h"

namespace tovlane::desktop::usage::testing {

class MemorySender final : public Sender {
 public:
  MemorySender() = default;
  // Also tells `seen` each event's name, on the recording thread.
  explicit MemorySender(std::function<void(const std::string&)> seen) : seen_(std::move(seen)) {}

  void send(std::string body) override {
    if (seen_) seen_(name_of(body));
    {
      std::lock_guard hold(mutex_);
      bodies_.push_back(std::move(body));
    }
    changed_.notify_all();
  }

  std::vector<std::string> bodies() {
    std::lock_guard hold(mutex_);
    return bodies_;
  }

  // The events' names in the order they came.
  std::vector<std::string> names() {
    std::vector<std::string> names;
    for (const std::string& body : bodies()) names.push_back(name_of(body));
    return names;
  }

  // Waits until `count` bodies have come; false after a few seconds.
  bool wait_for(std::size_t count) {
    std::unique_lock hold(mutex_);
    return changed_.wait_for(hold, std::chrono::seconds(10), [&] { return bodies_.size() >= count; });
  }

  static std::string name_of(const std::string& body) {
    return nlohmann::json::parse(body).at("payload").at("name").get<std::string>();
  }

 private:
  std::function<void(const std::string&)> seen_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> bodies_;  // guarded by mutex_
};

}  // namespace tovlane::desktop::usage::testing
