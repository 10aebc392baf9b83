/*
 * Gathers what the in-memory platform holds into one JSON report and passes test actions back to
 * it. Windows, menu, dialogs and exit codes are read from the referenced memory objects at the
 * time of the call, while sounds, hotkey, notifications, server settings and thread counts are
 * pushed in here and guarded by mutex_. Save dialogs link both directions: state() lists those not
 * yet marked in answered_, and answer_dialog() marks one before answering it.
 */
#include "desktop/test_host/fake_platform.h"

#include <algorithm>

namespace tovlane::desktop::test_host {

namespace {

// The labels the application's windows can have.
constexpr const char* kWindowLabels[] = {"main", "wheel", "settings"};

// The menu top to bottom: an item as {"id","text","enabled","checked"}
// (checked null for a plain item), a submenu as {"text","children"}, a
// separator as {"separator":true}.
nlohmann::json menu_json(const std::vector<MenuEntry>& entries) {
  nlohmann::json out = nlohmann::json::array();
  for (const MenuEntry& entry : entries) {
    if (const auto* item = std::get_if<std::shared_ptr<MenuItem>>(&entry)) {
      MenuItem& shown = **item;
      out.push_back({{"id", shown.id()},
                     {"text", shown.text()},
                     {"enabled", shown.is_enabled()},
                     {"checked", shown.is_check_item() ? nlohmann::json(shown.is_checked()) : nlohmann::json(nullptr)}});
    } else if (const auto* sub = std::get_if<std::shared_ptr<Submenu>>(&entry)) {
      // Submenus recurse, so the JSON nests as deep as the menu does.
      out.push_back({{"text", (*sub)->title()}, {"children", menu_json((*sub)->entries())}});
    } else {
      out.push_back({{"separator", true}});
    }
  }
  return out;
}

}  // namespace

void FakePlatform::play_sound(std::string name) {
  std::lock_guard hold(mutex_);
  sounds_.push_back(std::move(name));
}

void FakePlatform::set_hotkey(std::optional<std::string> hotkey) {
  std::lock_guard hold(mutex_);
  // An empty optional clears the hotkey, and state() then reports null.
  hotkey_ = std::move(hotkey);
}

void FakePlatform::notify(nlohmann::json notification) {
  std::lock_guard hold(mutex_);
  notifications_.push_back(std::move(notification));
}

nlohmann::json FakePlatform::state() {
  nlohmann::json windows = nlohmann::json::array();
  for (const char* label : kWindowLabels) {
    auto window = windows_.window(label);
    // A label the window system does not return is left out, so the array keeps the order of
    // kWindowLabels but may be shorter.
    if (!window) continue;
    windows.push_back({{"label", label},
                       {"visible", window->visible},
                       {"frame",
                        {{"x", window->position.x},
                         {"y", window->position.y},
                         {"width", window->size.width},
                         {"height", window->size.height}}}});
  }
  // Without a status item these defaults stand: null for the item and an empty array for the menu.
  nlohmann::json status_item = nullptr;
  nlohmann::json menu = nlohmann::json::array();
  if (std::optional<StatusItemSpec> item = status_bar_.status_item()) {
    status_item = {{"id", item->id}, {"tooltip", item->tooltip}};
    menu = menu_json(item->menu);
  }
  nlohmann::json dialogs = nlohmann::json::array();
  const std::vector<SaveDialogSpec> saves = dialogs_.save_dialogs();
  std::lock_guard hold(mutex_);
  // Growing keeps the earlier marks and adds false for dialogs opened since: {true} with three
  // saves becomes {true, false, false}, so the second and third are listed.
  answered_.resize(saves.size(), false);
  for (std::size_t i = 0; i < saves.size(); ++i) {
    if (answered_[i]) continue;
    dialogs.push_back({{"kind", "save"},
                       {"title", saves[i].title},
                       {"suggestedName", saves[i].suggested_name},
                       {"filter", {{"name", saves[i].filter_name}, {"extensions", saves[i].extensions}}}});
  }
  for (const MemoryDialogs::Message& message : dialogs_.messages()) {
    // The kind is used as an unchecked index, so the enum's values must match this order, starting
    // at 0.
    static constexpr const char* kKinds[] = {"info", "warning", "error"};
    dialogs.push_back({{"kind", kKinds[static_cast<int>(message.kind)]},
                       {"title", message.title},
                       {"text", message.text}});
  }
  // The guarded fields are copied into the result while the lock is held, so the caller can
  // serialize it while other threads go on reporting.
  return {{"windows", windows},
          {"statusItem", status_item},
          {"menu", menu},
          {"exitCodes", app_exit_.codes()},
          {"dialogs", dialogs},
          {"sounds", sounds_},
          {"hotkey", hotkey_ ? nlohmann::json(*hotkey_) : nlohmann::json(nullptr)},
          {"notifications", notifications_},
          {"server", server_},
          {"linkThreads", {{"running", link_threads_}, {"mostAtOnce", most_link_threads_}}}};
}

void FakePlatform::link_thread_began() {
  std::lock_guard hold(mutex_);
  // The increment comes first, so the new thread counts towards the peak: 2 running with a peak of
  // 2 becomes 3 and 3. When one ends, the running count drops to 2 and the peak stays 3.
  most_link_threads_ = std::max(most_link_threads_, ++link_threads_);
}

void FakePlatform::link_thread_ended() {
  std::lock_guard hold(mutex_);
  --link_threads_;
}

void FakePlatform::set_server(nlohmann::json server) {
  std::lock_guard hold(mutex_);
  server_ = std::move(server);
}

// Takes no lock, as it touches none of the fields mutex_ guards.
bool FakePlatform::click_menu(const std::string& id) { return status_bar_.click(id); }

bool FakePlatform::answer_dialog(std::optional<std::string> path) {
  const std::size_t count = dialogs_.save_dialogs().size();
  std::size_t index = 0;
  {
    std::lock_guard hold(mutex_);
    answered_.resize(count, false);
    while (index < count && answered_[index]) ++index;
    // Also the way out when there are no save dialogs at all, since index and count are then both
    // 0.
    if (index == count) return false;
    // Marked under the same lock as the search, so a second caller moves on to the next dialog
    // instead of picking this one: {true, false, false} gives index 1, then 2.
    answered_[index] = true;
  }
  std::optional<std::filesystem::path> chosen;
  if (path) chosen = std::filesystem::path(*path);
  // Called with the lock released, so whatever the answer sets off can report back into this
  // object without deadlocking on the non-recursive mutex. A missing path is passed on as an empty
  // choice.
  return dialogs_.answer_save(index, std::move(chosen));
}

}  // namespace tovlane::desktop::test_host
