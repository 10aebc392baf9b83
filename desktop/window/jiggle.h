#pragma once
// The jiggle: the panel shakes sideways around its anchored position with
// shrinking amplitude, to draw the eye (a nudge), and ends where it began.
#include <array>
#include <chrono>
#include <cstddef>
#include <string>

#include "desktop/framework/app.h"

namespace tovlane::desktop::window {

// Horizontal offsets in logical points, one per step.
inline constexpr std::array<double, 9> kJiggleOffsets{-7, 7, -6, 6, -4, 4, -2, 2, 0};
inline constexpr std::chrono::milliseconds kJiggleStep{45};

// The steps of one jiggle, apart from their timing. Each step records its
// placement, so the pointer tick neither adopts nor undoes the shake.
class Jiggle {
 public:
  Jiggle(App& app, std::string label) : app_(app), label_(std::move(label)) {}
  // Moves the window to the next offset; false once every offset was taken.
  // A failed query or a missing position skips the move only.
  bool step();

 private:
  App& app_;
  std::string label_;
  size_t next_ = 0;
};

// Starts a jiggle of the window and returns at once: one step now, the next
// ones 45 ms apart on the main loop. Any thread; jiggles started close
// together run side by side.
void jiggle(App& app, const std::string& label);

}  // namespace tovlane::desktop::window
