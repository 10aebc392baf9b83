#pragma once
// Hears the pointer's next move, once per arming, from two sources:
// - the events X sends the app's own windows (pointer motion, crossing and
//   buttons, whoever in the app has the pointer grabbed, as a select box's
//   pop-up list does; and another application's drag positions), seen by a
//   GDK filter;
// - XInput 2 raw motion on the root window, over an X connection of its own
//   (GDK keeps its own selections on the root window): the devices' moves
//   anywhere on the display, whoever has the pointer grabbed. Moves made up by
//   other clients (XTest) may come without it, hence the first source;
// - warps, which make neither (`PointerWarpWatch`).
// Armed only while the pointer tick rests, so a moving pointer costs one
// wake-up, not one per motion. Main thread only.
#include <gdk/gdk.h>

#include <functional>

#include "desktop/framework/gtk/pointer_warp_watch.h"

typedef struct _XDisplay Display;

namespace tovlane::desktop {

class PointerMotionWatch {
 public:
  PointerMotionWatch();
  ~PointerMotionWatch();
  PointerMotionWatch(const PointerMotionWatch&) = delete;
  PointerMotionWatch& operator=(const PointerMotionWatch&) = delete;

  // Whether moves can be heard (an X display with XInput 2.1 or later).
  bool available() const { return raw_display_ != nullptr; }
  // Calls `moved` at the pointer's next move, once.
  void arm(std::function<void()> moved);
  void disarm();

 private:
  static gboolean on_raw_readable(GIOChannel*, GIOCondition, gpointer self);
  static GdkFilterReturn on_app_event(GdkXEvent* event, GdkEvent*, gpointer self);
  bool is_pointer_event(const void* x_event) const;
  void select_raw_motion(bool motion);
  void tell();

  Display* raw_display_ = nullptr;
  int raw_opcode_ = 0;  // XInput's major opcode on the raw connection
  int app_opcode_ = 0;  // and on GDK's
  guint source_ = 0;
  bool filtering_ = false;
  std::function<void()> moved_;
  PointerWarpWatch warps_;
};

}  // namespace tovlane::desktop
