#pragma once
// The status bar over Ayatana AppIndicator with a GtkMenu. Without a
// StatusNotifierWatcher on the session bus the indicator shows nothing and
// fails silently; the menu is built all the same.
#include <gtk/gtk.h>

#include <memory>

#include "desktop/framework/main_thread.h"
#include "desktop/framework/status_bar.h"

namespace tovlane::desktop {

class GtkStatusBar : public StatusBar {
 public:
  explicit GtkStatusBar(MainThread& main_thread);
  ~GtkStatusBar() override;
  GtkStatusBar(const GtkStatusBar&) = delete;
  GtkStatusBar& operator=(const GtkStatusBar&) = delete;

  Expected<std::shared_ptr<MenuItem>, std::string> plain_item(const std::string& id, const std::string& text,
                                                              bool enabled) override;
  Expected<std::shared_ptr<MenuItem>, std::string> check_item(const std::string& id, const std::string& text,
                                                              bool enabled, bool checked) override;
  Expected<std::shared_ptr<Submenu>, std::string> submenu(const std::string& title,
                                                          std::vector<MenuEntry> entries) override;
  Expected<void, std::string> create_status_item(StatusItemSpec spec, MenuHandler handler) override;

  // The status item's menu once it exists, else null (main thread; for tests).
  GtkMenu* menu() const { return menu_; }

 private:
  MainThread& main_;
  // Shared with every item: the handler arrives after the items are made.
  std::shared_ptr<MenuHandler> handler_;
  // The status item's entries: an entry's click reaches the handler only
  // while its handle lives, and no feature keeps some of them.
  std::vector<MenuEntry> entries_;  // main thread only
  GtkMenu* menu_ = nullptr;         // owned reference
  GObject* indicator_ = nullptr;    // owned reference
};

}  // namespace tovlane::desktop
