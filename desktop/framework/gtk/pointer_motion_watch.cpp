#include "desktop/framework/gtk/pointer_motion_watch.h"

#include <gdk/gdk.h>

#include <utility>

// Last: the X11 headers define macros that clash with other headers.
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

namespace tovlane::desktop {

PointerMotionWatch::PointerMotionWatch() {
  GdkDisplay* gdk = gdk_display_get_default();
  if (gdk == nullptr || !GDK_IS_X11_DISPLAY(gdk)) return;
  Display* display = XOpenDisplay(gdk_display_get_name(gdk));
  if (display == nullptr) return;
  int event = 0;
  int error = 0;
  // From 2.1 on, raw motion comes whoever has the pointer grabbed (our own
  // pop-up lists, another application's drag); 2.0 clients miss it then.
  int major = 2;
  int minor = 2;
  if (!XQueryExtension(display, "XInputExtension", &opcode_, &event, &error) ||
      XIQueryVersion(display, &major, &minor) != Success || minor < 1) {
    XCloseDisplay(display);
    return;
  }
  display_ = display;
  GIOChannel* channel = g_io_channel_unix_new(ConnectionNumber(display_));
  source_ = g_io_add_watch(channel, G_IO_IN, on_readable, this);
  g_io_channel_unref(channel);
}

PointerMotionWatch::~PointerMotionWatch() {
  if (source_ != 0) g_source_remove(source_);
  if (display_ != nullptr) XCloseDisplay(display_);
}

void PointerMotionWatch::arm(std::function<void()> moved) {
  if (display_ == nullptr) return;
  moved_ = std::move(moved);
  select(true);
}

void PointerMotionWatch::disarm() {
  moved_ = nullptr;
  if (display_ != nullptr) select(false);
}

void PointerMotionWatch::select(bool motion) {
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  if (motion) XISetMask(bits, XI_RawMotion);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof(bits)), bits};
  XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
  XFlush(display_);
}

gboolean PointerMotionWatch::on_readable(GIOChannel*, GIOCondition, gpointer data) {
  auto* self = static_cast<PointerMotionWatch*>(data);
  bool moved = false;
  while (XPending(self->display_) > 0) {
    XEvent event;
    XNextEvent(self->display_, &event);
    moved |= event.xcookie.type == GenericEvent && event.xcookie.extension == self->opcode_ &&
             event.xcookie.evtype == XI_RawMotion;
  }
  if (moved && self->moved_) {
    std::function<void()> moved_handler = std::exchange(self->moved_, nullptr);
    self->select(false);
    moved_handler();
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace tovlane::desktop
