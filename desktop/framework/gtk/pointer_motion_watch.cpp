/*
 * Turns the pointer's next move into a single callback, with raw motion, a GDK filter and warps_
 * all feeding tell(). arm() stores the callback and switches on raw motion and the warp watch;
 * tell() switches both off before it calls back. The filter stays installed meanwhile and passes
 * nothing on while moved_ is empty. Without the private X connection the constructor stops before
 * adding the source or the filter, and arm() drops its callback.
 */
#include "desktop/framework/gtk/pointer_motion_watch.h"

#include <utility>

// Last: the X11 headers define macros that clash with other headers.
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

namespace tovlane::desktop {

namespace {

// XInput's major opcode on `display`, or 0 without XInput 2.1 or later.
// From 2.1 on, raw motion comes whoever has the pointer grabbed (our own
// pop-up lists, another application's drag); 2.0 clients miss it then.
int xinput_opcode(Display* display) {
  int opcode = 0;
  int event = 0;
  int error = 0;
  // The version wanted goes in and the one agreed comes back: a server that knows just 2.0 turns
  // minor from 2 into 0 and is refused, although it has the extension.
  int major = 2;
  int minor = 2;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
      XIQueryVersion(display, &major, &minor) != Success || minor < 1)
    return 0;
  return opcode;
}

const char* x_display_name() {
  GdkDisplay* gdk = gdk_display_get_default();
  return gdk != nullptr && GDK_IS_X11_DISPLAY(gdk) ? gdk_display_get_name(gdk) : nullptr;
}

}  // namespace

PointerMotionWatch::PointerMotionWatch() : warps_(x_display_name()) {
  GdkDisplay* gdk = gdk_display_get_default();
  if (gdk == nullptr || !GDK_IS_X11_DISPLAY(gdk)) return;
  int event = 0;
  int error = 0;
  XQueryExtension(GDK_DISPLAY_XDISPLAY(gdk), "XInputExtension", &app_opcode_, &event, &error);
  Display* display = XOpenDisplay(gdk_display_get_name(gdk));
  if (display == nullptr) return;
  raw_opcode_ = xinput_opcode(display);
  if (raw_opcode_ == 0) {
    XCloseDisplay(display);
    return;
  }
  raw_display_ = display;
  GIOChannel* channel = g_io_channel_unix_new(ConnectionNumber(raw_display_));
  source_ = g_io_add_watch(channel, G_IO_IN, on_raw_readable, this);
  g_io_channel_unref(channel);
  gdk_window_add_filter(nullptr, on_app_event, this);
  filtering_ = true;
}

PointerMotionWatch::~PointerMotionWatch() {
  if (filtering_) gdk_window_remove_filter(nullptr, on_app_event, this);
  if (source_ != 0) g_source_remove(source_);
  if (raw_display_ != nullptr) XCloseDisplay(raw_display_);
}

void PointerMotionWatch::arm(std::function<void()> moved) {
  if (raw_display_ == nullptr) return;
  moved_ = std::move(moved);
  select_raw_motion(true);
  warps_.arm([this] { tell(); });
}

void PointerMotionWatch::disarm() {
  moved_ = nullptr;
  warps_.disarm();
  if (raw_display_ != nullptr) select_raw_motion(false);
}

// Without the motion bit the mask is empty, which deselects. The flush matters because the request
// could otherwise sit in Xlib's buffer while the main loop sleeps, waiting for motion the server
// was never asked to send.
void PointerMotionWatch::select_raw_motion(bool motion) {
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  if (motion) XISetMask(bits, XI_RawMotion);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof(bits)), bits};
  XISelectEvents(raw_display_, DefaultRootWindow(raw_display_), &mask, 1);
  XFlush(raw_display_);
}

void PointerMotionWatch::tell() {
  if (!moved_) return;
  // Emptied and disarmed before the call, so the callback may arm the watch again without that
  // being undone. Another source reporting the same move then finds moved_ empty.
  std::function<void()> moved = std::exchange(moved_, nullptr);
  warps_.disarm();
  select_raw_motion(false);
  moved();
}

gboolean PointerMotionWatch::on_raw_readable(GIOChannel*, GIOCondition, gpointer data) {
  auto* self = static_cast<PointerMotionWatch*>(data);
  bool moved = false;
  // Xlib may read several events off the socket at once, and those left in its queue would not
  // wake the source again. Ten queued motions still make one tell().
  while (XPending(self->raw_display_) > 0) {
    XEvent event;
    XNextEvent(self->raw_display_, &event);
    moved |= event.xcookie.type == GenericEvent && event.xcookie.extension == self->raw_opcode_ &&
             event.xcookie.evtype == XI_RawMotion;
  }
  if (moved) self->tell();
  return G_SOURCE_CONTINUE;
}

// Motion, crossing and buttons, core or XInput 2 (GDK's own), and client
// messages (another application's drag tells its positions so).
bool PointerMotionWatch::is_pointer_event(const void* x_event) const {
  const auto* event = static_cast<const XEvent*>(x_event);
  switch (event->type) {
    case MotionNotify:
    case EnterNotify:
    case LeaveNotify:
    case ButtonPress:
    case ButtonRelease:
    case ClientMessage:
      return true;
    case GenericEvent:
      return app_opcode_ != 0 && event->xcookie.extension == app_opcode_;
    default:
      return false;
  }
}

GdkFilterReturn PointerMotionWatch::on_app_event(GdkXEvent* event, GdkEvent*, gpointer data) {
  auto* self = static_cast<PointerMotionWatch*>(data);
  if (self->moved_ && self->is_pointer_event(event)) self->tell();
  return GDK_FILTER_CONTINUE;  // the event goes on to GDK as ever
}

}  // namespace tovlane::desktop
