#!/usr/bin/python3
"""A fake desktop notification server for tests, on the session bus.

Owns org.freedesktop.Notifications, appends every notification it is asked
to show to LOG as one JSON line ({"id", "summary", "body", "actions",
"image"}), and plays a user's click when told through its test interface:

    gdbus call --session --dest org.freedesktop.Notifications \
      --object-path /org/freedesktop/Notifications \
      --method org.tovlane.FakeNotifications.Invoke ID ACTION

Usage: notification_server.py LOG   (prints "READY" once the name is owned)
"""
import base64
import json
import sys

from gi.repository import Gio, GLib

INTERFACES = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
  <interface name="org.tovlane.FakeNotifications">
    <method name="Invoke"><arg type="u" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>
"""
PATH = "/org/freedesktop/Notifications"
NAME = "org.freedesktop.Notifications"

log_path = sys.argv[1]
next_id = [0]


def emit(connection, signal, parameters):
    connection.emit_signal(None, PATH, NAME, signal, parameters)


def image_of(hints):
    """The image hint as {"width", "height", "alpha", "pixels"} (pixels in
    Base64, rows as sent), or None. Clients name it after the notification
    protocol version the server reports: "image-data", "image_data" or,
    before they know it, "icon_data"."""
    name = next((n for n in ("image-data", "image_data", "icon_data") if n in hints), None)
    if name is None:
        return None
    width, height, _rowstride, alpha, _bits, _channels, data = hints[name]
    return {"width": width, "height": height, "alpha": alpha,
            "pixels": base64.b64encode(bytes(data)).decode("ascii")}


def on_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "Notify":
        _app, replaces, _icon, summary, body, actions, hints, _timeout = parameters.unpack()
        if replaces:
            notification_id = replaces
        else:
            next_id[0] += 1
            notification_id = next_id[0]
        with open(log_path, "a") as log:
            log.write(json.dumps({"id": notification_id, "summary": summary, "body": body,
                                  "actions": list(actions), "image": image_of(hints)}) + "\n")
        invocation.return_value(GLib.Variant("(u)", (notification_id,)))
    elif method == "CloseNotification":
        invocation.return_value(None)
        emit(connection, "NotificationClosed", GLib.Variant("(uu)", (parameters[0], 3)))
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("fake", "tovlane", "1", "1.2")))
    elif method == "Invoke":
        notification_id, action = parameters.unpack()
        invocation.return_value(None)
        emit(connection, "ActionInvoked", GLib.Variant("(us)", (notification_id, action)))
        emit(connection, "NotificationClosed", GLib.Variant("(uu)", (notification_id, 2)))


def main():
    loop = GLib.MainLoop()
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACES)

    def on_bus(connection, _name):
        for interface in node.interfaces:
            connection.register_object(PATH, interface, on_call, None, None)

    def on_name(_connection, _name):
        print("READY", flush=True)

    def on_lost(_connection, _name):
        print("the name is taken", file=sys.stderr, flush=True)
        loop.quit()

    Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, on_bus, on_name, on_lost)
    loop.run()
    return 1


if __name__ == "__main__":
    sys.exit(main())
