/*
 * Builds menu items and submenus in memory and plays clicks on them. Two kinds of state are kept
 * apart: the bar's own records are guarded by its mutex, while an item's text and marks belong to
 * the main thread and are reached through MainThread::call. An item can be clicked only after
 * create_status_item() has installed a menu that holds it.
 */
#include "desktop/framework/memory/memory_status_bar.h"

namespace tovlane::desktop {

namespace {

// Getters and setters wait for the main thread, so a caller on another thread must not hold a lock
// that the main thread may need. The id and the kind never change, so they are read directly.
class MemoryMenuItem : public MenuItem {
 public:
  MemoryMenuItem(MainThread& main_thread, std::string id, std::string text, bool enabled, bool check, bool checked)
      : main_(main_thread), id_(std::move(id)), check_(check), text_(std::move(text)), enabled_(enabled),
        checked_(checked) {}

  const std::string& id() const override { return id_; }
  bool is_check_item() const override { return check_; }

  std::string text() override { return main_.call([this] { return text_; }); }
  bool is_enabled() override { return main_.call([this] { return enabled_; }); }
  bool is_checked() override { return main_.call([this] { return checked_; }); }

  // Like a real menu, changes happen on the main thread only.
  void set_text(const std::string& text) override {
    main_.call([&] { text_ = text; });
  }
  void set_enabled(bool enabled) override {
    main_.call([&] { enabled_ = enabled; });
  }
  void set_checked(bool checked) override {
    main_.call([&] {
      // A plain item ignores the mark, so is_checked() keeps the value it was built with.
      if (check_) checked_ = checked;
    });
  }

 private:
  MainThread& main_;
  const std::string id_;
  const bool check_;
  std::string text_;  // main thread only, as the fields below
  bool enabled_;
  bool checked_;
};

class MemorySubmenu : public Submenu {
 public:
  MemorySubmenu(std::string title, std::vector<MenuEntry> entries)
      : title_(std::move(title)), entries_(std::move(entries)) {}
  const std::string& title() const override { return title_; }
  const std::vector<MenuEntry>& entries() const override { return entries_; }

 private:
  std::string title_;
  std::vector<MenuEntry> entries_;
};

// Searches depth first through nested submenus. A submenu has no id of its own here, so only items
// can match; other kinds of entry are passed over.
bool menu_holds(const std::vector<MenuEntry>& entries, const std::string& id) {
  for (const MenuEntry& entry : entries) {
    if (auto* item = std::get_if<std::shared_ptr<MenuItem>>(&entry)) {
      if ((*item)->id() == id) return true;
    } else if (auto* sub = std::get_if<std::shared_ptr<Submenu>>(&entry)) {
      if (menu_holds((*sub)->entries(), id)) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> MemoryStatusBar::take_failure() {
  std::lock_guard hold(mutex_);
  // The exchange empties the slot, so one fail_next() fails one call.
  return std::exchange(failure_, std::nullopt);
}

void MemoryStatusBar::fail_next(std::string text) {
  std::lock_guard hold(mutex_);
  failure_ = std::move(text);
}

Expected<std::shared_ptr<MenuItem>, std::string> MemoryStatusBar::plain_item(const std::string& id,
                                                                             const std::string& text,
                                                                             bool enabled) {
  // take_failure() locks and unlocks the mutex itself, so it must run before the lock below is
  // taken.
  if (auto failure = take_failure()) return fail(*failure);
  auto made = std::make_shared<MemoryMenuItem>(main_, id, text, enabled, false, false);
  std::lock_guard hold(mutex_);
  // An id used again replaces the earlier item here; an older item lives on only where a menu or
  // caller still holds it.
  items_[id] = made;
  return std::shared_ptr<MenuItem>(made);
}

Expected<std::shared_ptr<MenuItem>, std::string> MemoryStatusBar::check_item(const std::string& id,
                                                                             const std::string& text,
                                                                             bool enabled, bool checked) {
  if (auto failure = take_failure()) return fail(*failure);
  auto made = std::make_shared<MemoryMenuItem>(main_, id, text, enabled, true, checked);
  std::lock_guard hold(mutex_);
  items_[id] = made;
  return std::shared_ptr<MenuItem>(made);
}

Expected<std::shared_ptr<Submenu>, std::string> MemoryStatusBar::submenu(const std::string& title,
                                                                         std::vector<MenuEntry> entries) {
  if (auto failure = take_failure()) return fail(*failure);
  return std::shared_ptr<Submenu>(std::make_shared<MemorySubmenu>(title, std::move(entries)));
}

Expected<void, std::string> MemoryStatusBar::create_status_item(StatusItemSpec spec, MenuHandler handler) {
  if (auto failure = take_failure()) return fail(*failure);
  std::lock_guard hold(mutex_);
  // A second call replaces both the menu and its handler.
  status_item_ = std::move(spec);
  handler_ = std::move(handler);
  return {};
}

std::optional<StatusItemSpec> MemoryStatusBar::status_item() {
  std::lock_guard hold(mutex_);
  return status_item_;
}

std::shared_ptr<MenuItem> MemoryStatusBar::item(const std::string& id) {
  std::lock_guard hold(mutex_);
  auto found = items_.find(id);
  return found == items_.end() ? nullptr : found->second;
}

// The checks, the flip and the handler run in that order, so the handler already sees the new
// mark: clicking an unchecked item calls it with is_checked() true.
bool MemoryStatusBar::click(const std::string& id) {
  std::shared_ptr<MenuItem> chosen;
  MenuHandler handler;
  {
    std::lock_guard hold(mutex_);
    auto found = items_.find(id);
    if (found == items_.end() || !status_item_ || !menu_holds(status_item_->menu, id)) return false;
    // Item and handler are copied out because the calls below can wait for the main thread. If
    // that thread were itself waiting for this mutex, neither could go on.
    chosen = found->second;
    handler = handler_;
  }
  if (!chosen->is_enabled()) return false;
  // A real check item flips its own mark before the application hears of it.
  if (chosen->is_check_item()) chosen->set_checked(!chosen->is_checked());
  // Waits until the handler has returned, so a test can look at its effects right after click().
  main_.call([&] {
    if (handler) handler(id);
  });
  return true;
}

}  // namespace tovlane::desktop
