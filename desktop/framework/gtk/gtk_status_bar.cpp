/*
 * Builds the status-bar menu from GTK widgets and hands it to an AppIndicator. Items and submenus
 * are made first, each as a handle around one widget, and create_status_item then places those
 * widgets in the top menu. The items share one handler slot, which stays empty until
 * create_status_item fills it; a click goes from GTK's "activate" signal to the item's handle and
 * on to that slot with the item's id. Building, reading and changing the widgets runs inside
 * main_.call, so callers get their result from there.
 */
#include "desktop/framework/gtk/gtk_status_bar.h"

#include <libayatana-appindicator/app-indicator.h>

#include "desktop/framework/gtk/gtk_app_icon.h"

namespace tovlane::desktop {

namespace {

// A GtkMenuItem (or GtkCheckMenuItem) held by the application. The menu and
// this handle share the widget.
class GtkMenuItemHandle : public MenuItem {
 public:
  // A new widget comes with a floating reference; sinking it makes it this handle's own, so the
  // widget stays valid before it is in a menu and after it leaves one.
  GtkMenuItemHandle(MainThread& main_thread, std::shared_ptr<MenuHandler> handler, std::string id,
                    GtkWidget* widget, bool check)
      : main_(main_thread), handler_(std::move(handler)), id_(std::move(id)), check_(check),
        widget_(GTK_WIDGET(g_object_ref_sink(widget))) {
    activated_ = g_signal_connect(widget_, "activate", G_CALLBACK(on_activate), this);
  }

  // The menu may keep the widget alive after this handle is gone, and the signal carries a bare
  // `this`, so it is disconnected before the reference is dropped.
  ~GtkMenuItemHandle() override {
    g_signal_handler_disconnect(widget_, activated_);
    g_object_unref(widget_);
  }

  const std::string& id() const override { return id_; }
  bool is_check_item() const override { return check_; }
  GtkWidget* widget() const { return widget_; }

  // GTK owns the label's characters, so they are copied into a string before the call leaves the
  // main thread; a missing label reads as "".
  std::string text() override {
    return main_.call([this] {
      const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(widget_));
      return std::string(label != nullptr ? label : "");
    });
  }
  bool is_enabled() override {
    return main_.call([this] { return gtk_widget_get_sensitive(widget_) != FALSE; });
  }
  // A plain item has no mark: it answers false here, and set_checked ignores it, since its widget
  // is no GtkCheckMenuItem to cast to.
  bool is_checked() override {
    if (!check_) return false;
    return main_.call([this] { return gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget_)) != FALSE; });
  }

  void set_text(const std::string& text) override {
    main_.call([&] { gtk_menu_item_set_label(GTK_MENU_ITEM(widget_), text.c_str()); });
  }
  void set_enabled(bool enabled) override {
    main_.call([&] { gtk_widget_set_sensitive(widget_, enabled); });
  }
  void set_checked(bool checked) override {
    if (!check_) return;
    main_.call([&] {
      // GTK "activates" a check item whose mark is set from code; that must
      // not look like the user's choice.
      g_signal_handler_block(widget_, activated_);
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget_), checked);
      g_signal_handler_unblock(widget_, activated_);
    });
  }

 private:
  static void on_activate(GtkMenuItem*, gpointer data) {
    auto* self = static_cast<GtkMenuItemHandle*>(data);
    MenuHandler handler = *self->handler_;  // a copy: the handler may change the menu
    // Empty until create_status_item has stored a handler; an activation before that does nothing.
    if (handler) handler(self->id_);
  }

  MainThread& main_;
  std::shared_ptr<MenuHandler> handler_;
  const std::string id_;
  const bool check_;
  GtkWidget* widget_;  // owned reference
  gulong activated_ = 0;
};

// An entry that opens a nested menu. It keeps the nested entries' handles alive, because an item
// whose handle is gone no longer reports its clicks.
class GtkSubmenu : public Submenu {
 public:
  GtkSubmenu(std::string title, std::vector<MenuEntry> entries, GtkWidget* parent_item)
      : title_(std::move(title)), entries_(std::move(entries)),
        parent_item_(GTK_WIDGET(g_object_ref_sink(parent_item))) {}
  ~GtkSubmenu() override { g_object_unref(parent_item_); }

  const std::string& title() const override { return title_; }
  const std::vector<MenuEntry>& entries() const override { return entries_; }
  GtkWidget* parent_item() const { return parent_item_; }

 private:
  std::string title_;
  std::vector<MenuEntry> entries_;
  GtkWidget* parent_item_;  // owned reference: the entry that opens the submenu
};

// Puts the entries into `menu`; false when an entry was not made here.
bool fill_menu(GtkMenuShell* menu, const std::vector<MenuEntry>& entries) {
  // A failure part way leaves the earlier entries in `menu`, so both callers drop that menu when
  // this returns false.
  for (const MenuEntry& entry : entries) {
    GtkWidget* widget = nullptr;
    if (auto* item = std::get_if<std::shared_ptr<MenuItem>>(&entry)) {
      // The cast gives null for another MenuItem implementation and for an empty pointer; neither
      // has a widget to append.
      auto* handle = dynamic_cast<GtkMenuItemHandle*>(item->get());
      if (handle == nullptr) return false;
      widget = handle->widget();
    } else if (auto* sub = std::get_if<std::shared_ptr<Submenu>>(&entry)) {
      auto* handle = dynamic_cast<GtkSubmenu*>(sub->get());
      if (handle == nullptr) return false;
      widget = handle->parent_item();
    } else {
      widget = gtk_separator_menu_item_new();
    }
    // A widget can have only one parent. With the entries {a, a}, the first a is appended and
    // gains a parent, so the second is refused; the same happens to an item already placed in a
    // submenu.
    if (gtk_widget_get_parent(widget) != nullptr) return false;  // already in a menu
    gtk_menu_shell_append(menu, widget);
  }
  return true;
}

const char* kForeignEntry = "The menu entry belongs to another menu.";

// The application's default window icon as a file in the user's runtime
// folder (private to the user); "" (no icon) when it cannot be written.
std::string default_icon_file() {
  GApplication* application = g_application_get_default();
  const char* id = application != nullptr ? g_application_get_application_id(application) : nullptr;
  // The last part of the path is the application id, or "tovlane" when there is no application or
  // it has no id.
  auto written = write_status_icon(std::filesystem::path(g_get_user_runtime_dir()) / (id != nullptr ? id : "tovlane"));
  return written.ok() ? written->string() : std::string();
}

}  // namespace

GtkStatusBar::GtkStatusBar(MainThread& main_thread)
    : main_(main_thread), handler_(std::make_shared<MenuHandler>()) {}

GtkStatusBar::~GtkStatusBar() {
  if (indicator_ != nullptr) g_object_unref(indicator_);
  if (menu_ != nullptr) g_object_unref(menu_);
}

// The item gets the shared slot, not the handler itself, so it can be made before
// create_status_item is called and still reach the handler later.
Expected<std::shared_ptr<MenuItem>, std::string> GtkStatusBar::plain_item(const std::string& id,
                                                                          const std::string& text,
                                                                          bool enabled) {
  return main_.call([&]() -> Expected<std::shared_ptr<MenuItem>, std::string> {
    GtkWidget* widget = gtk_menu_item_new_with_label(text.c_str());
    gtk_widget_set_sensitive(widget, enabled);
    return std::shared_ptr<MenuItem>(std::make_shared<GtkMenuItemHandle>(main_, handler_, id, widget, false));
  });
}

Expected<std::shared_ptr<MenuItem>, std::string> GtkStatusBar::check_item(const std::string& id,
                                                                          const std::string& text,
                                                                          bool enabled, bool checked) {
  return main_.call([&]() -> Expected<std::shared_ptr<MenuItem>, std::string> {
    GtkWidget* widget = gtk_check_menu_item_new_with_label(text.c_str());
    gtk_widget_set_sensitive(widget, enabled);
    // Set before any handler is connected, so nothing fires.
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), checked);
    return std::shared_ptr<MenuItem>(std::make_shared<GtkMenuItemHandle>(main_, handler_, id, widget, true));
  });
}

Expected<std::shared_ptr<Submenu>, std::string> GtkStatusBar::submenu(const std::string& title,
                                                                      std::vector<MenuEntry> entries) {
  return main_.call([&]() -> Expected<std::shared_ptr<Submenu>, std::string> {
    GtkWidget* inner = gtk_menu_new();
    // Filled before the parent entry is made, so a refused entry leaves only `inner` to release:
    // sinking its floating reference makes it ours to drop.
    if (!fill_menu(GTK_MENU_SHELL(inner), entries)) {
      g_object_ref_sink(inner);
      g_object_unref(inner);
      return fail(std::string(kForeignEntry));
    }
    GtkWidget* parent = gtk_menu_item_new_with_label(title.c_str());
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(parent), inner);
    // The entries are moved only now, after fill_menu has read them. GtkSubmenu sinks the parent's
    // floating reference, and the parent holds `inner`.
    return std::shared_ptr<Submenu>(std::make_shared<GtkSubmenu>(title, std::move(entries), parent));
  });
}

Expected<void, std::string> GtkStatusBar::create_status_item(StatusItemSpec spec, MenuHandler handler) {
  return main_.call([&]() -> Expected<void, std::string> {
    // One status item for each GtkStatusBar: a second call fails and leaves the first one's menu
    // and handler as they are.
    if (indicator_ != nullptr) return fail(std::string("The status-bar item exists already."));
    GtkWidget* menu = gtk_menu_new();
    g_object_ref_sink(menu);
    if (!fill_menu(GTK_MENU_SHELL(menu), spec.menu)) {
      g_object_unref(menu);
      return fail(std::string(kForeignEntry));
    }
    // GTK creates menu items hidden, so they are shown before the indicator takes the menu.
    gtk_widget_show_all(menu);
    *handler_ = std::move(handler);

    const std::string icon = spec.icon.value_or(default_icon_file());
    AppIndicator* indicator =
        app_indicator_new(spec.id.c_str(), icon.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (indicator == nullptr) {
      g_object_unref(menu);
      return fail(std::string("The status-bar item could not be created."));
    }
    app_indicator_set_title(indicator, spec.tooltip.c_str());
    app_indicator_set_menu(indicator, GTK_MENU(menu));
    // A new indicator starts passive, which keeps it out of sight; it is made active once its
    // title and menu are set.
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    // Stored only after the last step that can fail, so menu() stays null after a failed call. The
    // references taken above pass to the members, and the destructor releases them.
    entries_ = std::move(spec.menu);
    menu_ = GTK_MENU(menu);
    indicator_ = G_OBJECT(indicator);
    return {};
  });
}

}  // namespace tovlane::desktop
