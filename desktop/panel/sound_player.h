#pragma once
// The desktop's event sounds, by the sound theme's event names. Playing
// blocks until the sound has ended, so callers play from a thread of their
// own, never from the main thread.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/expected.h"

namespace tovlane::desktop {

// The sound a nudge plays, from the freedesktop sound theme.
inline constexpr const char* kNudgeSound = "message-new-instant";

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Plays the theme's sound `event` to its end. An error text when it cannot
  // (no audio device, no sound theme, no such sound); callers stay silent.
  virtual Expected<void, std::string> play(const std::string& event) = 0;
};

// Sounds through libcanberra on the default audio device, or the ALSA
// device named (tests: "null" plays into nothing).
std::shared_ptr<SoundPlayer> make_canberra_sound_player(std::string device = {});

// Whether `path` is one of libcanberra's backend modules (…/libcanberra-0.30/
// libcanberra-alsa.so), which the player keeps loaded once used.
bool is_canberra_backend(std::string_view path);

// Keeps the sounds played, in order, and tells `observer` of each. Any thread.
class MemorySoundPlayer final : public SoundPlayer {
 public:
  explicit MemorySoundPlayer(std::function<void(const std::string& event)> observer = {})
      : observer_(std::move(observer)) {}

  Expected<void, std::string> play(const std::string& event) override {
    {
      std::lock_guard hold(mutex_);
      played_.push_back(event);
    }
    if (observer_) observer_(event);
    return {};
  }

  std::vector<std::string> played() {
    std::lock_guard hold(mutex_);
    return played_;
  }

 private:
  std::function<void(const std::string&)> observer_;
  std::mutex mutex_;
  std::vector<std::string> played_;  // guarded by mutex_
};

}  // namespace tovlane::desktop
