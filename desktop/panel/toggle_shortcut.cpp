/*
 * Keeps one global hotkey in agreement across the desktop's registration, the stored file, the
 * value in memory and the text of the status-bar item. Loading falls back to the default, starting
 * registers the hotkey, and a change swaps it step by step, undoing the registration when a later
 * step fails. Pausing lets go of the registration without changing the hotkey. The hotkey and the
 * menu item have a mutex each, and the backend is called with neither held.
 */
#include "desktop/panel/toggle_shortcut.h"

#include "core/base/json_reader.h"
#include "core/base/json_writer.h"
#include "desktop/framework/atomic_file.h"
#include "desktop/window/settings_window.h"

namespace tovlane::desktop {

namespace {

constexpr const char* kCannotUseKey = "Tovlane cannot use that key in a shortcut.";
constexpr const char* kNeedsModifier =
    "Include Super, Ctrl, or Alt in the shortcut, so that its keys still type in other apps.";
constexpr const char* kCannotSave = "Tovlane could not save the shortcut. Check that the disk is not full.";

std::string refused_text(const Hotkey& hotkey) {
  return "The system did not let Tovlane use " + hotkey_label(hotkey) + ". Try other keys.";
}

}  // namespace

std::string serialize(const ShortcutView& view) {
  json::Writer writer;
  writer.begin_object().key("label").string(view.label).key("isDefault").boolean(view.is_default).end_object();
  return writer.take();
}

// A parsed hotkey must also pass is_usable, the same test `set` applies, so an edited file cannot
// bring in keys that `set` would refuse.
std::optional<Hotkey> read_stored_hotkey(std::string_view bytes) {
  auto text = json::decode(bytes, json::read_string);
  if (!text.ok()) return std::nullopt;
  std::optional<Hotkey> hotkey = parse_hotkey(*text);
  if (!hotkey || !is_usable(*hotkey)) return std::nullopt;
  return hotkey;
}

Expected<std::shared_ptr<ToggleShortcut>, std::string> ToggleShortcut::load(App& app,
                                                                           std::shared_ptr<HotkeyBackend> backend) {
  auto dir = app.data_dir();
  if (!dir.ok()) return fail(dir.error());
  std::filesystem::path path = *dir / kToggleShortcutFile;
  Hotkey hotkey = default_hotkey();
  if (std::optional<std::string> bytes = read_whole_file(path))
    hotkey = read_stored_hotkey(*bytes).value_or(default_hotkey());
  return std::make_shared<ToggleShortcut>(std::move(path), std::move(hotkey), std::move(backend));
}

Hotkey ToggleShortcut::hotkey() {
  std::lock_guard hold(hotkey_mutex_);
  return hotkey_;
}

ShortcutView ToggleShortcut::view() {
  const Hotkey current = hotkey();
  // Judged by value: a user who enters the default's keys gets isDefault true as well.
  return {hotkey_label(current), current == default_hotkey()};
}

void ToggleShortcut::start() { (void)backend_->register_hotkey(hotkey()); }

// The accelerator is checked before anything is touched, so a refused text needs no undoing.
Expected<ShortcutView, std::string> ToggleShortcut::set(const std::optional<std::string>& accelerator) {
  Hotkey wanted = default_hotkey();
  if (accelerator) {
    std::optional<Hotkey> parsed = parse_hotkey(*accelerator);
    if (!parsed) return fail(std::string(kCannotUseKey));
    if (!is_usable(*parsed)) return fail(std::string(kNeedsModifier));
    wanted = std::move(*parsed);
  }
  const Hotkey old = hotkey();
  // Let go first, so that choosing the same keys again registers them afresh. A paused hotkey is
  // not registered and is skipped.
  if (backend_->is_registered(old)) (void)backend_->unregister_hotkey(old);
  if (!backend_->register_hotkey(wanted).ok()) {
    // No replacement to let go of, since `wanted` was never registered.
    roll_back(old, std::nullopt);
    return fail(refused_text(wanted));
  }
  // Saved before it becomes current, so that a failed write leaves the
  // hotkey, the file, the menu and the answer in agreement.
  if (!write_file(wanted).ok()) {
    // Here `wanted` is registered, so it has to be let go before the old one comes back.
    roll_back(old, wanted);
    return fail(std::string(kCannotSave));
  }
  {
    // The scope ends before view(), which takes this mutex again through hotkey().
    std::lock_guard hold(hotkey_mutex_);
    hotkey_ = wanted;
  }
  // Still held while view() takes hotkey_mutex_, so the order is item_mutex_ first; taking them
  // the other way round elsewhere could deadlock. No item is kept until the menu has been made.
  std::lock_guard hold(item_mutex_);
  if (item_) item_->set_text(shortcut::menu_text(wanted));
  return view();
}

void ToggleShortcut::roll_back(const Hotkey& old, const std::optional<Hotkey>& replacement) {
  if (replacement) (void)backend_->unregister_hotkey(*replacement);
  // Also when the old one was paused: the page resumes it anyway.
  (void)backend_->register_hotkey(old);
}

// Writes the hotkey as one JSON string, the form read_stored_hotkey expects. The folder is made
// first because it may not exist before the first save.
Expected<void, std::string> ToggleShortcut::write_file(const Hotkey& hotkey) {
  std::error_code error;
  std::filesystem::create_directories(path_.parent_path(), error);
  if (error) return fail(error.message());
  std::string content;
  json::append_string(content, hotkey_text(hotkey));
  if (auto written = write_file_atomically(path_, content); !written.ok()) return fail(written.error().message());
  return {};
}

void ToggleShortcut::pause(bool paused) {
  Hotkey current;
  {
    std::lock_guard hold(hotkey_mutex_);
    paused_ = paused;
    current = hotkey_;
  }
  // The backend is asked instead of trusting paused_: `set` can register a new hotkey during a
  // pause without clearing the flag, and resuming then has nothing left to register.
  const bool registered = backend_->is_registered(current);
  if (paused && registered) (void)backend_->unregister_hotkey(current);
  if (!paused && !registered) (void)backend_->register_hotkey(current);
}

void ToggleShortcut::resume_if_paused() {
  bool paused = false;
  {
    std::lock_guard hold(hotkey_mutex_);
    paused = paused_;
  }
  // Called outside the scope above because pause locks the same mutex.
  if (paused) pause(false);
}

void ToggleShortcut::keep_menu_item(std::shared_ptr<MenuItem> item) {
  std::lock_guard hold(item_mutex_);
  item_ = std::move(item);
}

namespace shortcut {

std::string menu_text(const Hotkey& hotkey) { return "Show or hide  " + hotkey_label(hotkey); }

// ToggleShortcut must be registered as state before this runs, or it fails.
Expected<std::shared_ptr<MenuItem>, std::string> menu_item(App& app) {
  std::shared_ptr<ToggleShortcut> toggle = app.state().try_state<ToggleShortcut>();
  if (!toggle) return fail(std::string("The toggle shortcut is not registered."));
  std::shared_ptr<StatusBar> bar = status_bar_of(app);
  if (!bar) return fail(std::string("The status bar is unavailable."));
  auto item = bar->plain_item("toggle", menu_text(toggle->hotkey()), true);
  if (!item) return fail(item.error());
  // Kept only once the item exists, so a failed build leaves any earlier item in place.
  toggle->keep_menu_item(*item);
  return *item;
}

void start(App& app) {
  std::shared_ptr<ToggleShortcut> toggle = app.state().try_state<ToggleShortcut>();
  if (!toggle) return;
  toggle->start();
  // The callback shares ownership of the toggle, which therefore lives as long as the callback
  // does. Other windows' closing is ignored.
  app.windows().on_window_closed([toggle](const std::string& label) {
    if (label == settings_window_spec().label) toggle->resume_if_paused();
  });
}

}  // namespace shortcut

}  // namespace tovlane::desktop
