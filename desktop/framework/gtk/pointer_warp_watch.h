#pragma once
// Hears warps: another client's request to move the pointer (X's
// WarpPointer, XInput 2's XIWarpPointer), as window managers, accessibility
// tools and xdotool make them. A warp makes no raw motion, and onto a window
// of another client (one covering the panel, or the desktop under a shaped
// panel's cut-away corner) it sends the app no event either. The X server's
// RECORD extension copies those two requests alone to a connection of ours:
// nothing is looked at, and nothing costs, while nobody warps. Main thread.
#include <gdk/gdk.h>

#include <functional>

typedef struct _XDisplay Display;

namespace tovlane::desktop {

class PointerWarpWatch {
 public:
  // Connects to the X display `display_name` (null: not on X); without
  // RECORD it is never available.
  explicit PointerWarpWatch(const char* display_name);
  ~PointerWarpWatch();
  PointerWarpWatch(const PointerWarpWatch&) = delete;
  PointerWarpWatch& operator=(const PointerWarpWatch&) = delete;

  bool available() const { return recording_ != nullptr; }
  // Calls `warped` at the next warp, once.
  void arm(std::function<void()> warped);
  void disarm() { warped_ = nullptr; }

 private:
  bool start_recording(const char* display_name);
  static gboolean on_readable(GIOChannel*, GIOCondition, gpointer self);

  Display* control_ = nullptr;  // creates and ends the recording
  Display* recording_ = nullptr;  // the copies of the requests arrive here
  unsigned long context_ = 0;
  guint source_ = 0;
  bool heard_ = false;  // a copy arrived in the replies being read
  std::function<void()> warped_;
};

}  // namespace tovlane::desktop
