#include "desktop/framework/gtk/frame_extents.h"

#include <chrono>

// Last: the X11 headers define macros that clash with other headers.
#include <gdk/gdkx.h>
#include <X11/Xatom.h>

namespace tovlane::desktop {

namespace {

// How long the window manager has to answer; a window manager that does
// not leaves the window placed by its page alone, as before.
constexpr std::chrono::milliseconds kAnswerWait{250};

bool has_extents(Display* display, Window window, Atom extents) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const bool read = XGetWindowProperty(display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                                       &after, &data) == Success;
  if (data != nullptr) XFree(data);
  return read && type == XA_CARDINAL && format == 32 && count == 4;
}

}  // namespace

void learn_frame_extents(GtkWindow* window) {
  GtkWidget* widget = GTK_WIDGET(window);
  if (gtk_widget_get_mapped(widget) || !gtk_window_get_decorated(window)) return;
  gtk_widget_realize(widget);
  GdkWindow* native = gtk_widget_get_window(widget);
  if (native == nullptr || !GDK_IS_X11_WINDOW(native)) return;
  if (!gdk_x11_screen_supports_net_wm_hint(gdk_window_get_screen(native),
                                           gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS")))
    return;
  GdkDisplay* gdk = gdk_window_get_display(native);
  Display* display = GDK_WINDOW_XDISPLAY(native);
  const Window xid = GDK_WINDOW_XID(native);
  const Atom extents = gdk_x11_get_xatom_by_name_for_display(gdk, "_NET_FRAME_EXTENTS");
  // An answer kept from an earlier showing may be out of date.
  XDeleteProperty(display, xid, extents);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = xid;
  request.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(gdk, "_NET_REQUEST_FRAME_EXTENTS");
  request.xclient.format = 32;
  XSendEvent(display, GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_window_get_screen(native))), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &request);
  const auto until = std::chrono::steady_clock::now() + kAnswerWait;
  for (;;) {
    XSync(display, False);
    if (has_extents(display, xid, extents) || std::chrono::steady_clock::now() >= until) return;
    g_usleep(2000);
  }
}

}  // namespace tovlane::desktop
