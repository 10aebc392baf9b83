#include "desktop/test_host/fake_platform.h"

namespace tovlane::desktop::test_host {

namespace {

// The labels the application's windows can have.
constexpr const char* kWindowLabels[] = {"main", "wheel", "settings"};

nlohmann::json menu_json(const std::vector<FakeMenuItem>& items) {
  nlohmann::json out = nlohmann::json::array();
  for (const FakeMenuItem& item : items) {
    nlohmann::json entry = {{"id", item.id}, {"text", item.text}, {"enabled", item.enabled}};
    entry["checked"] = item.checked ? nlohmann::json(*item.checked) : nlohmann::json(nullptr);
    if (!item.children.empty()) entry["children"] = menu_json(item.children);
    out.push_back(std::move(entry));
  }
  return out;
}

bool has_enabled(const std::vector<FakeMenuItem>& items, const std::string& id) {
  for (const FakeMenuItem& item : items) {
    if (item.id == id && item.enabled) return true;
    if (has_enabled(item.children, id)) return true;
  }
  return false;
}

}  // namespace

void FakePlatform::set_menu(std::vector<FakeMenuItem> items, std::function<void(const std::string&)> on_click) {
  std::lock_guard hold(mutex_);
  menu_ = std::move(items);
  on_click_ = std::move(on_click);
}

void FakePlatform::play_sound(std::string name) {
  std::lock_guard hold(mutex_);
  sounds_.push_back(std::move(name));
}

void FakePlatform::set_hotkey(std::optional<std::string> hotkey) {
  std::lock_guard hold(mutex_);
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
    if (!window) continue;
    windows.push_back({{"label", label},
                       {"visible", window->visible},
                       {"frame",
                        {{"x", window->position.x},
                         {"y", window->position.y},
                         {"width", window->size.width},
                         {"height", window->size.height}}}});
  }
  nlohmann::json dialogs = nlohmann::json::array();
  const std::vector<SaveDialogSpec> saves = dialogs_.save_dialogs();
  std::lock_guard hold(mutex_);
  answered_.resize(saves.size(), false);
  for (std::size_t i = 0; i < saves.size(); ++i) {
    if (answered_[i]) continue;
    dialogs.push_back({{"kind", "save"},
                       {"title", saves[i].title},
                       {"suggestedName", saves[i].suggested_name},
                       {"filter", {{"name", saves[i].filter_name}, {"extensions", saves[i].extensions}}}});
  }
  for (const MemoryDialogs::Message& message : dialogs_.messages()) {
    static constexpr const char* kKinds[] = {"info", "warning", "error"};
    dialogs.push_back({{"kind", kKinds[static_cast<int>(message.kind)]},
                       {"title", message.title},
                       {"text", message.text}});
  }
  return {{"windows", windows},
          {"menu", menu_json(menu_)},
          {"dialogs", dialogs},
          {"sounds", sounds_},
          {"hotkey", hotkey_ ? nlohmann::json(*hotkey_) : nlohmann::json(nullptr)},
          {"notifications", notifications_}};
}

bool FakePlatform::click_menu(const std::string& id) {
  std::function<void(const std::string&)> on_click;
  {
    std::lock_guard hold(mutex_);
    if (!has_enabled(menu_, id) || !on_click_) return false;
    on_click = on_click_;
  }
  on_click(id);
  return true;
}

bool FakePlatform::answer_dialog(std::optional<std::string> path) {
  const std::size_t count = dialogs_.save_dialogs().size();
  std::size_t index = 0;
  {
    std::lock_guard hold(mutex_);
    answered_.resize(count, false);
    while (index < count && answered_[index]) ++index;
    if (index == count) return false;
    answered_[index] = true;
  }
  std::optional<std::filesystem::path> chosen;
  if (path) chosen = std::filesystem::path(*path);
  return dialogs_.answer_save(index, std::move(chosen));
}

bool FakePlatform::hotkey_registered() {
  std::lock_guard hold(mutex_);
  return hotkey_.has_value();
}

}  // namespace tovlane::desktop::test_host
