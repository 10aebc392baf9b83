#pragma once
// Hears the pointer's next move anywhere on the display, once per arming:
// XInput 2 raw motion on the root window, over an X connection of its own
// (GDK keeps its own selections on the root window). Raw motion arrives
// whoever has the pointer grabbed, as during another application's drag.
// Armed only while the pointer tick rests, so a moving pointer costs one
// event, not one per motion. Main thread only.
#include <glib.h>

#include <functional>

typedef struct _XDisplay Display;

namespace tovlane::desktop {

class PointerMotionWatch {
 public:
  PointerMotionWatch();
  ~PointerMotionWatch();
  PointerMotionWatch(const PointerMotionWatch&) = delete;
  PointerMotionWatch& operator=(const PointerMotionWatch&) = delete;

  // Whether moves can be heard (an X display with XInput 2.1 or later).
  bool available() const { return display_ != nullptr; }
  // Calls `moved` at the pointer's next move, once.
  void arm(std::function<void()> moved);
  void disarm();

 private:
  static gboolean on_readable(GIOChannel*, GIOCondition, gpointer self);
  void select(bool motion);

  Display* display_ = nullptr;
  int opcode_ = 0;  // XInput's major opcode
  guint source_ = 0;
  std::function<void()> moved_;
};

}  // namespace tovlane::desktop
