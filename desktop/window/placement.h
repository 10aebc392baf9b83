#pragma once
// `window::Placement`: the main panel's placement state, one object for the
// process, loaded at start-up and registered as managed state. Each field
// has a lock of its own, held only to copy or replace its value: never two
// at once, never across a window, file or other call.
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/base/expected.h"
#include "core/base/monotonic_clock.h"
#include "desktop/framework/app.h"
#include "desktop/framework/geometry.h"
#include "desktop/window/anchor.h"

namespace tovlane::desktop::window {

// How long after a placement of its own the program takes moves of the
// panel for that placement taking effect.
inline constexpr std::chrono::milliseconds kQuietWindow{300};
// How long a drag stays open after it began or last moved the panel.
inline constexpr std::chrono::milliseconds kDragWindow{1500};

// The monitors as one text, "name@x,y WxH scale" joined with ";": their
// names, frames and scales only, so a work area change alone keeps it.
std::string monitor_key(const std::vector<Monitor>& monitors);

// A value behind its own lock.
template <class T>
class Guarded {
 public:
  explicit Guarded(T value) : value_(std::move(value)) {}
  T get() const {
    std::lock_guard hold(mutex_);
    return value_;
  }
  void set(T value) {
    std::lock_guard hold(mutex_);
    value_ = std::move(value);
  }
  // Replaces the value and returns the one it held.
  T exchange(T value) {
    std::lock_guard hold(mutex_);
    std::swap(value_, value);
    return value;
  }

 private:
  mutable std::mutex mutex_;
  T value_;
};

class Placement {
 public:
  using Instant = MonotonicClock::Instant;

  // Reads the anchor file in the application data directory; an absent,
  // unreadable or damaged file gives the default anchor and is left as it
  // is. Fails only when there is no data directory.
  static Expected<std::shared_ptr<Placement>, std::string> load(App& app);

  Placement(std::filesystem::path path, Anchor anchor, MonotonicClock& clock);

  const std::filesystem::path& path() const { return path_; }
  Anchor anchor() const { return anchor_.get(); }
  // Writes the file (replacing it whole), then the anchor in memory, which
  // changes even when writing failed.
  void save(const Anchor& anchor);
  // A placement of the program's own, at `position` (physical): it opens
  // the quiet window before the panel moves.
  void record_placement(PhysicalPoint position);
  std::optional<PhysicalPoint> last_placed() const { return last_placed_.get(); }
  Instant quiet_until() const { return quiet_until_.get(); }
  // Whether the program's own placement may still be taking effect.
  bool in_quiet_window() const;

  // The user's drag: opened by the page, renewed while the panel moves.
  void extend_drag();
  bool is_dragging() const;

  // Remembers where the panel was seen; true when it was seen before,
  // somewhere else.
  bool see_position(PhysicalPoint position);

  // Records the monitors' key; true when an earlier key differs from it.
  bool monitors_changed(const std::vector<Monitor>& monitors);
  // Whether a monitors' key has been recorded, so that a later change can be seen.
  bool knows_monitors() const { return monitor_key_.get().has_value(); }

 private:
  MonotonicClock& clock_;
  const std::filesystem::path path_;
  Guarded<Anchor> anchor_;
  Guarded<std::optional<PhysicalPoint>> last_placed_{std::nullopt};  // where the program last put the panel
  Guarded<Instant> quiet_until_;  // moves before this are the program's own
  // For telling the user's drags apart and noticing monitor changes.
  Guarded<std::optional<PhysicalPoint>> last_seen_{std::nullopt};
  Guarded<Instant> drag_until_;
  Guarded<std::optional<std::string>> monitor_key_{std::nullopt};
};

}  // namespace tovlane::desktop::window
