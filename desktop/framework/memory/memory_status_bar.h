#pragma once
// A status bar held in memory, for tests and the test host: items keep their
// text and marks, and click() plays the user's choice of an entry.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "desktop/framework/main_thread.h"
#include "desktop/framework/status_bar.h"

namespace tovlane::desktop {

class MemoryStatusBar : public StatusBar {
 public:
  explicit MemoryStatusBar(MainThread& main_thread) : main_(main_thread) {}

  Expected<std::shared_ptr<MenuItem>, std::string> plain_item(const std::string& id, const std::string& text,
                                                              bool enabled) override;
  Expected<std::shared_ptr<MenuItem>, std::string> check_item(const std::string& id, const std::string& text,
                                                              bool enabled, bool checked) override;
  Expected<std::shared_ptr<Submenu>, std::string> submenu(const std::string& title,
                                                          std::vector<MenuEntry> entries) override;
  Expected<void, std::string> create_status_item(StatusItemSpec spec, MenuHandler handler) override;

  // Makes the next item, submenu or status item fail with `text`.
  void fail_next(std::string text);

  // The status item as built, if it was.
  std::optional<StatusItemSpec> status_item();
  // The item made last with this id, if any.
  std::shared_ptr<MenuItem> item(const std::string& id);

  // What a click on an entry does in a real menu: a check item flips its own
  // mark, then the handler runs. False when the entry is missing, disabled
  // or not in the status item's menu yet.
  bool click(const std::string& id);

 private:
  std::optional<std::string> take_failure();

  MainThread& main_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<MenuItem>> items_;  // guarded by mutex_
  std::optional<StatusItemSpec> status_item_;               // guarded by mutex_
  MenuHandler handler_;                                     // guarded by mutex_
  std::optional<std::string> failure_;                      // guarded by mutex_
};

}  // namespace tovlane::desktop
