#pragma once
// A sync client for tests that reaches no service: every command succeeds,
// and the calls of the link, sync and stream threads are recorded. Tests
// override what they watch.
#include <mutex>
#include <string>
#include <vector>

#include "desktop/commands/account_commands.h"

namespace tovlane::desktop::testing {

class StubAccountClient : public AccountClient {
 public:
  void wake() override {}
  Expected<JsonText, std::string> account() override { return JsonText::null(); }
  Expected<void, std::string> request_sign_in_link(const std::string&) override { return {}; }
  Expected<void, std::string> sign_in(const std::string&) override { return {}; }
  Expected<void, std::string> sign_out() override { return {}; }
  bool sign_in_from_link(const std::string& link) override {
    record(link);
    return true;
  }
  void run_syncs() override { record("syncs"); }
  void listen() override { record("stream"); }

  // The links signed in with, and "syncs" and "stream", in the order called.
  std::vector<std::string> thread_calls() {
    std::lock_guard hold(mutex_);
    return calls_;
  }

 protected:
  void record(std::string call) {
    std::lock_guard hold(mutex_);
    calls_.push_back(std::move(call));
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace tovlane::desktop::testing
