#pragma once
// The wheel: a small panel with an item's quick actions, popped up over the
// main panel next to the pointer and hidden again. Created once, hidden, at
// start-up; found again by its label.
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/base/expected.h"
#include "desktop/framework/app.h"
#include "desktop/framework/window_spec.h"
#include "desktop/framework/window_system.h"
#include "desktop/window/pointer_tracking.h"

namespace tovlane::desktop::wheel {

inline constexpr double kWidth = 300;
inline constexpr double kHeight = 240;
// The wheel's left edge lies this far left of the point it opens for...
inline constexpr double kLeftOfPoint = 150;
// ...and its top this far above it, or `kHeight` less that when it opens
// upward.
inline constexpr double kAbovePoint = 24;

// The wheel's state: whether the main panel had the keyboard focus when the
// wheel last opened, to give it back on closing; and where its page takes
// the pointer to be after the last opening, until the pointer tick takes it.
class Wheel {
 public:
  bool main_was_key() const {
    std::lock_guard hold(mutex_);
    return main_was_key_;
  }
  void set_main_was_key(bool key) {
    std::lock_guard hold(mutex_);
    main_was_key_ = key;
  }

  // An opening tells the page the pointer stands at the wheel's centre. When
  // the pointer was over the wheel then, the pointer tick compares its next
  // reading with that centre: a hand that left before that tick is told so,
  // or the page would keep the wheel open for a pointer long gone. None when
  // the pointer was elsewhere (opened from the keyboard): a pointer that
  // never was over the wheel is not told as leaving it.
  void opened_with_pointer_at(std::optional<window::PointerAt> centre) {
    std::lock_guard hold(mutex_);
    opening_.emplace(centre);  // an opening is recorded even with no centre
  }
  // The last opening's point as set above, once; empty when taken already.
  std::optional<std::optional<window::PointerAt>> take_opening() {
    std::lock_guard hold(mutex_);
    return std::exchange(opening_, std::nullopt);
  }

 private:
  mutable std::mutex mutex_;
  bool main_was_key_ = false;
  std::optional<std::optional<window::PointerAt>> opening_;
};

// The hidden wheel window as start-up creates it.
WindowSpec window_spec();

// Creates the wheel window, converts it into a panel above the main one and
// registers `Wheel`. Main thread, once.
Expected<void, std::string> create(App& app);

// Places the wheel for the point (`x`, `y`), in logical points from the main
// panel's top-left corner, inside the work area; shows it without taking the
// focus, then sends "wheel-open" and "wheel-shown" true. Without a main
// panel or a wheel window nothing happens. Main thread.
WindowResult<void> open(App& app, const std::string& id, double x, double y);

// Hides a shown wheel and sends "wheel-shown" false; gives the main panel
// the focus back when `refocus` and it had it at opening. Main thread.
WindowResult<void> close(App& app, bool refocus);

}  // namespace tovlane::desktop::wheel
