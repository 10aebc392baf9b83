#pragma once
// The status item's menu of a running app as the desktop's panel sees it:
// the dbusmenu that the app exports on its session bus. Entries are found by
// their label, read with their check mark, and clicked.
#include <gio/gio.h>

#include <optional>
#include <string>

namespace tovlane::desktop::testing {

class ExportedMenu {
 public:
  struct Entry {
    int32_t id = 0;
    std::optional<bool> checked;  // none: no check item
  };

  explicit ExportedMenu(const std::string& bus_address) {
    const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    connection_ = g_dbus_connection_new_for_address_sync(bus_address.c_str(), flags, nullptr, nullptr, nullptr);
  }
  ~ExportedMenu() {
    if (connection_ != nullptr) g_object_unref(connection_);
  }
  ExportedMenu(const ExportedMenu&) = delete;
  ExportedMenu& operator=(const ExportedMenu&) = delete;

  // The entry labelled `label`, or none while the app has no menu (not yet,
  // or no more) or the menu has no such entry.
  std::optional<Entry> entry(const std::string& label) {
    GVariant* layout = call("GetLayout", g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    if (layout == nullptr) return std::nullopt;
    GVariant* root = g_variant_get_child_value(layout, 1);
    std::optional<Entry> found = find(root, label);
    g_variant_unref(root);
    g_variant_unref(layout);
    return found;
  }

  // Clicks the entry as the panel does; false when the app did not take it.
  bool click(int32_t id) {
    GVariant* reply = call("Event", g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
    if (reply == nullptr) return false;
    g_variant_unref(reply);
    return true;
  }

 private:
  GVariant* call(const char* method, GVariant* args) {
    if (connection_ == nullptr) {
      g_variant_unref(g_variant_ref_sink(args));
      return nullptr;
    }
    return g_dbus_connection_call_sync(connection_, "app.tovlane", "/org/ayatana/NotificationItem/tovlane/Menu",
                                       "com.canonical.dbusmenu", method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                                       nullptr, nullptr);
  }

  // `node` is one (id, properties, children) of the layout.
  static std::optional<Entry> find(GVariant* node, const std::string& label) {
    int32_t id = 0;
    GVariant* properties = nullptr;
    GVariant* children = nullptr;
    g_variant_get(node, "(i@a{sv}@av)", &id, &properties, &children);
    std::optional<Entry> found;
    const char* text = nullptr;
    if (g_variant_lookup(properties, "label", "&s", &text) && label == text) {
      found = Entry{id, std::nullopt};
      int32_t state = 0;
      if (g_variant_lookup(properties, "toggle-state", "i", &state)) found->checked = state == 1;
    }
    for (gsize i = 0; !found && i < g_variant_n_children(children); ++i) {
      GVariant* boxed = g_variant_get_child_value(children, i);
      GVariant* child = g_variant_get_variant(boxed);
      found = find(child, label);
      g_variant_unref(child);
      g_variant_unref(boxed);
    }
    g_variant_unref(properties);
    g_variant_unref(children);
    return found;
  }

  GDBusConnection* connection_ = nullptr;
};

}  // namespace tovlane::desktop::testing
