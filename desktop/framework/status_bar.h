#pragma once
// The status-bar item and its menu. Items are shared handles: the menu and
// whoever changes an item later (a text, a check mark) hold the same item.
// Items may be changed from any thread; the change is carried to the main
// thread and the caller waits for it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/base/expected.h"
#include "desktop/framework/app.h"

namespace tovlane::desktop {

class MenuItem {
 public:
  virtual ~MenuItem() = default;

  virtual const std::string& id() const = 0;
  virtual bool is_check_item() const = 0;

  virtual std::string text() = 0;
  virtual bool is_enabled() = 0;
  virtual bool is_checked() = 0;  // false for a plain item

  virtual void set_text(const std::string& text) = 0;
  virtual void set_enabled(bool enabled) = 0;
  // Sets the mark of a check item without firing the menu handler; a plain
  // item ignores it.
  virtual void set_checked(bool checked) = 0;
};

struct MenuSeparator {};
class Submenu;

// One entry of a menu, top to bottom.
using MenuEntry = std::variant<std::shared_ptr<MenuItem>, MenuSeparator, std::shared_ptr<Submenu>>;

class Submenu {
 public:
  virtual ~Submenu() = default;
  virtual const std::string& title() const = 0;
  virtual const std::vector<MenuEntry>& entries() const = 0;
};

// Called with the id of the entry the user chose, on the main thread.
using MenuHandler = std::function<void(const std::string& id)>;

struct StatusItemSpec {
  std::string id;
  std::string tooltip;
  // A themed icon name or an absolute file path; none shows the default window icon.
  std::optional<std::string> icon;
  std::vector<MenuEntry> menu;
};

class StatusBar {
 public:
  virtual ~StatusBar() = default;

  // Making items and menus: main thread. Errors are display texts.
  virtual Expected<std::shared_ptr<MenuItem>, std::string> plain_item(const std::string& id,
                                                                      const std::string& text,
                                                                      bool enabled) = 0;
  virtual Expected<std::shared_ptr<MenuItem>, std::string> check_item(const std::string& id,
                                                                      const std::string& text,
                                                                      bool enabled, bool checked) = 0;
  virtual Expected<std::shared_ptr<Submenu>, std::string> submenu(const std::string& title,
                                                                  std::vector<MenuEntry> entries) = 0;

  // Builds the status-bar item with its menu; `handler` receives every
  // choice made in that menu, submenus included. Main thread.
  virtual Expected<void, std::string> create_status_item(StatusItemSpec spec, MenuHandler handler) = 0;
};

// Registers the platform's status bar as the app's one StatusBar.
void manage_status_bar(App& app, std::shared_ptr<StatusBar> status_bar);
// The registered StatusBar, or null.
std::shared_ptr<StatusBar> status_bar_of(App& app);

}  // namespace tovlane::desktop
