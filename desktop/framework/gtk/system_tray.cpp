/*
 * Finds out which kinds of tray are present, then words what is missing. `look_for_system_tray`
 * does the asking and `missing_system_tray` works on the resulting facts alone, so it needs
 * neither bus nor display. A query that fails or times out counts as absence, not as an error. The
 * bus calls block the calling thread, up to a second for each of the two questions.
 */
#include "desktop/framework/gtk/system_tray.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

// Last: the X11 headers define macros that clash with other headers.
#include <gdk/gdkx.h>

namespace tovlane::desktop {

namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
// A watcher that hangs must not hold up start-up for long.
constexpr int kAnswerMilliseconds = 1000;

bool name_has_owner(GDBusConnection* bus, const char* name) {
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kAnswerMilliseconds,
                                                nullptr, nullptr);
  // Null covers an error, a timeout and a reply of another type.
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned != FALSE;
}

// Asked without auto-start, so that the question itself does not launch a watcher.
bool watcher_has_host(GDBusConnection* bus) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kWatcher, "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kWatcher, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kAnswerMilliseconds, nullptr, nullptr);
  if (reply == nullptr) return false;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // The outer type (v) says nothing of what the variant holds, and reading a boolean out of
  // another type is an error in GLib.
  const bool registered = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  return registered;
}

// The system tray manager of the default screen owns its selection
// (freedesktop System Tray protocol).
bool has_xembed_tray() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(xdisplay));
  // For screen 0 the name is _NET_SYSTEM_TRAY_S0. False creates the atom if nobody has yet, so the
  // owner query gets a valid one.
  const Atom atom = XInternAtom(xdisplay, selection.c_str(), False);
  return XGetSelectionOwner(xdisplay, atom) != None;
}

}  // namespace

SystemTrayFacts look_for_system_tray() {
  SystemTrayFacts facts;
  facts.xembed_tray = has_xembed_tray();
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return facts;
  facts.session_bus = true;
  facts.watcher = name_has_owner(bus, kWatcher);
  // With no watcher there is nobody to ask, and the second wait is spared.
  facts.host = facts.watcher && watcher_has_host(bus);
  g_object_unref(bus);
  return facts;
}

std::optional<std::string> missing_system_tray(const SystemTrayFacts& facts) {
  // Either tray is enough; the other two facts only choose the wording, by the first link missing:
  // bus, watcher, then host.
  if (facts.host || facts.xembed_tray) return std::nullopt;
  std::string host = !facts.session_bus ? "no session bus"
                     : !facts.watcher   ? "no StatusNotifierItem host on the session bus (nothing owns " +
                                            std::string(kWatcher) + ")"
                                        : "no StatusNotifierItem host on the session bus (" + std::string(kWatcher) +
                                            " has none registered)";
  return "Tovlane: no system tray to show its menu: " + host +
         " and no XEmbed tray on the display. Start tovlane again to open its settings.";
}

}  // namespace tovlane::desktop
