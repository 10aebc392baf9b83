#pragma once
// An exit that only remembers the codes it was asked to end with, for tests.
#include <mutex>
#include <vector>

#include "desktop/framework/app_exit.h"

namespace tovlane::desktop {

class RecordingAppExit : public AppExit {
 public:
  void exit(int code) override {
    std::lock_guard hold(mutex_);
    codes_.push_back(code);
  }
  std::vector<int> codes() {
    std::lock_guard hold(mutex_);
    return codes_;
  }

 private:
  std::mutex mutex_;
  std::vector<int> codes_;
};

}  // namespace tovlane::desktop
