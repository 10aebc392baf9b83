/*
 * Simulates a desktop's windows, monitors and pointer in memory, with one mutex guarding the
 * records. Methods change a record under the lock, copy out the handlers concerned, and call them
 * after unlocking, since handlers may call back in. Showing and hiding reach the lasting handlers
 * first and then a one-shot change handler, which also hears of moved or resized windows, monitors
 * and the pointer. A window becomes a panel through make_panel(); until then the panel methods
 * leave it alone.
 */
#include "desktop/framework/memory/memory_window_system.h"

#include <utility>

#include <algorithm>
#include <cmath>

namespace tovlane::desktop {

namespace {

// Rounds to the nearest pixel, halves away from zero: a width of 333 at scale 1.5 is 499.5 and
// becomes 500.
PhysicalSize physical(LogicalSize size, double scale) {
  return {static_cast<uint32_t>(std::lround(size.width * scale)),
          static_cast<uint32_t>(std::lround(size.height * scale))};
}

// The right and bottom edges are outside, so adjoining monitors never both hold a point: a frame
// at x 0 with width 1920 holds 0 to 1919. The cast keeps the sum signed for frames at negative
// positions, such as -1920 + 1920 = 0.
bool contains(const PhysicalRect& rect, PhysicalPoint point) {
  return point.x >= rect.position.x && point.y >= rect.position.y &&
         point.x < rect.position.x + static_cast<int64_t>(rect.size.width) &&
         point.y < rect.position.y + static_cast<int64_t>(rect.size.height);
}

}  // namespace

// The task runs with the lock held, so it should touch only the window's record. Callers that must
// tell handlers note what changed and do so once this has returned.
template <class T, class F>
WindowResult<T> MemoryWindowSystem::with_window(const std::string& label, F task) {
  std::lock_guard hold(mutex_);
  auto found = windows_.find(label);
  if (found == windows_.end()) return fail(no_such_window(label));
  return task(found->second);
}

void MemoryWindowSystem::set_monitors(std::vector<Monitor> monitors, size_t primary) {
  {
    std::lock_guard hold(mutex_);
    // Setting the same monitors again is no change and must not use up the one-shot handler.
    if (monitors_ == monitors && primary_ == primary) return;
    monitors_ = std::move(monitors);
    primary_ = primary;
  }
  tell_next_change();
}

void MemoryWindowSystem::set_pointer(std::optional<PhysicalPoint> pointer) {
  {
    std::lock_guard hold(mutex_);
    if (pointer_ == pointer) return;
    pointer_ = pointer;
  }
  tell_next_change();
}

// Moves the pointer silently: unlike set_pointer(), it leaves a waiting one-shot handler in place.
void MemoryWindowSystem::warp_pointer(std::optional<PhysicalPoint> pointer) {
  std::lock_guard hold(mutex_);
  pointer_ = pointer;
}

// Decides whether notify_next_change() waits for a change or runs its handler at once. Switching
// it does not run a handler that is already waiting.
void MemoryWindowSystem::hear_moves(bool hear) {
  std::lock_guard hold(mutex_);
  hear_moves_ = hear;
}

void MemoryWindowSystem::decorate(uint32_t title_bar) {
  std::lock_guard hold(mutex_);
  title_bar_ = title_bar;
}

// Returns a copy, so the result is a snapshot that later changes don't reach.
std::optional<MemoryWindowSystem::Window> MemoryWindowSystem::window(const std::string& label) {
  std::lock_guard hold(mutex_);
  auto found = windows_.find(label);
  if (found == windows_.end()) return std::nullopt;
  return found->second;
}

std::vector<Monitor> MemoryWindowSystem::monitors() {
  std::lock_guard hold(mutex_);
  return monitors_;
}

std::optional<Monitor> MemoryWindowSystem::primary_monitor() {
  std::lock_guard hold(mutex_);
  // Covers an empty monitor list as well as an index past its end.
  if (primary_ >= monitors_.size()) return std::nullopt;
  return monitors_[primary_];
}

std::optional<PhysicalPoint> MemoryWindowSystem::pointer_position() {
  std::lock_guard hold(mutex_);
  return pointer_;
}

bool MemoryWindowSystem::has_window(const std::string& label) {
  std::lock_guard hold(mutex_);
  return windows_.count(label) != 0;
}

WindowResult<void> MemoryWindowSystem::create_window(const WindowSpec& spec) {
  {
    std::lock_guard hold(mutex_);
    if (windows_.count(spec.label) != 0)
      return fail("a window with the label " + spec.label + " already exists");
    Window window;
    window.spec = spec;
    window.visible = spec.visible;
    // A window created hidden never starts with the focus, even if its spec asks for it.
    window.focused = spec.visible && spec.focused;
    window.size = spec.inner_size;
    // The number grows with each window created, so a window made again under an old label can be
    // told from the first.
    window.created = ++created_;
    windows_.emplace(spec.label, window);
  }
  // A window created hidden changes nothing on screen, so nobody is told.
  if (spec.visible) tell_shown_or_hidden();
  return {};
}

// Call this without the lock held. The handlers run from a copy, so one that registers another
// doesn't disturb the loop; the new one is first heard at the next change.
void MemoryWindowSystem::tell_shown_or_hidden() {
  std::vector<std::function<void()>> handlers;
  {
    std::lock_guard hold(mutex_);
    handlers = shown_handlers_;
  }
  // Outside the lock: a handler may ask about the windows.
  for (const auto& handler : handlers) handler();
  tell_next_change();
}

void MemoryWindowSystem::tell_next_change() {
  std::function<void()> once;
  {
    std::lock_guard hold(mutex_);
    // The slot is emptied before the handler runs, so a handler can register itself again for the
    // following change without being wiped out here.
    once = std::exchange(next_change_, nullptr);
  }
  if (once) once();
}

// There is a single slot: a new handler replaces one still waiting. When moves are not heard, the
// handler runs before this returns, since no later change would be reported.
void MemoryWindowSystem::notify_next_change(std::function<void()> once) {
  {
    std::lock_guard hold(mutex_);
    next_change_ = std::move(once);
    if (hear_moves_) return;
  }
  tell_next_change();
}

WindowResult<void> MemoryWindowSystem::show(const std::string& label) {
  bool was_visible = false;
  auto shown = with_window<void>(label, [&](Window& w) -> WindowResult<void> {
    was_visible = w.visible;
    w.visible = true;
    return {};
  });
  // Showing a visible window again tells nobody. Showing also leaves the focus as it was.
  if (shown.ok() && !was_visible) tell_shown_or_hidden();
  return shown;
}

void MemoryWindowSystem::on_shown_or_hidden(std::function<void()> handler) {
  std::lock_guard hold(mutex_);
  shown_handlers_.push_back(std::move(handler));
}

// Hiding also takes the focus away. The key handler hears of that first, then the shown-or-hidden
// handlers; hiding a window that is already hidden calls neither unless it still had the focus.
WindowResult<void> MemoryWindowSystem::hide(const std::string& label) {
  KeyHandler lost_key;
  bool was_visible = false;
  {
    std::lock_guard hold(mutex_);
    auto found = windows_.find(label);
    if (found == windows_.end()) return fail(no_such_window(label));
    if (found->second.focused && key_handlers_.count(label) != 0) lost_key = key_handlers_[label];
    was_visible = found->second.visible;
    found->second.visible = false;
    found->second.focused = false;
  }
  if (lost_key) lost_key(false);  // a hidden window is no longer active
  if (was_visible) tell_shown_or_hidden();
  return {};
}

WindowResult<void> MemoryWindowSystem::focus(const std::string& label) {
  // Without this check, a label that matches no window would make activate() take the focus from
  // every window.
  if (!has_window(label)) return fail(no_such_window(label));
  activate(label);
  return {};
}

// Gives the focus to the named window and takes it from all others; an empty label leaves none
// focused. If A gains it from B and the loop meets A first, the list is (A, true), (B, false), and
// the partition below turns it round.
void MemoryWindowSystem::activate(const std::optional<std::string>& label) {
  // The handlers run after the lock is released: they may call back in.
  std::vector<std::pair<KeyHandler, bool>> changes;
  {
    std::lock_guard hold(mutex_);
    for (auto& [name, w] : windows_) {
      const bool key = label && name == *label;
      // Windows whose focus stays the same are skipped, so handlers hear only real changes.
      if (w.focused == key) continue;
      w.focused = key;
      if (auto handler = key_handlers_.find(name); handler != key_handlers_.end())
        changes.emplace_back(handler->second, key);
    }
  }
  // Losing focus is heard before gaining it, as on a real desktop.
  std::stable_partition(changes.begin(), changes.end(), [](const auto& change) { return !change.second; });
  for (auto& [handler, key] : changes) handler(key);
}

WindowResult<void> MemoryWindowSystem::close(const std::string& label) {
  std::vector<ClosedHandler> handlers;
  bool was_visible = false;
  {
    std::lock_guard hold(mutex_);
    auto found = windows_.find(label);
    if (found == windows_.end()) return fail(no_such_window(label));
    was_visible = found->second.visible;
    windows_.erase(found);
    // Handlers kept by label go with the window; otherwise a new window under the same label would
    // inherit them.
    key_handlers_.erase(label);
    close_request_handlers_.erase(label);
    page_loading_handlers_.erase(label);
    handlers = closed_handlers_;
  }
  // Outside the lock: a handler may ask about the windows.
  if (was_visible) tell_shown_or_hidden();
  // These run last, when the window is already gone, so has_window() is false unless an earlier
  // handler made it anew.
  for (const ClosedHandler& handler : handlers) handler(label);
  return {};
}

void MemoryWindowSystem::on_window_closed(ClosedHandler handler) {
  std::lock_guard hold(mutex_);
  closed_handlers_.push_back(std::move(handler));
}

WindowResult<void> MemoryWindowSystem::on_close_request(const std::string& label, CloseRequestHandler handler) {
  std::lock_guard hold(mutex_);
  if (windows_.count(label) == 0) return fail(no_such_window(label));
  close_request_handlers_[label] = std::move(handler);
  return {};
}

// Plays the user's click on the close button. A registered handler takes over the decision: the
// window stays open unless the handler closes it, and success then means only that the handler
// ran.
WindowResult<void> MemoryWindowSystem::request_close(const std::string& label) {
  CloseRequestHandler handler;
  {
    std::lock_guard hold(mutex_);
    if (windows_.count(label) == 0) return fail(no_such_window(label));
    auto found = close_request_handlers_.find(label);
    if (found != close_request_handlers_.end()) handler = found->second;
  }
  // Outside the lock: the handler may ask about the windows.
  if (!handler) return close(label);
  handler();
  return {};
}

WindowResult<void> MemoryWindowSystem::on_page_loading(const std::string& label, std::function<void()> handler) {
  std::lock_guard hold(mutex_);
  if (windows_.count(label) == 0) return fail(no_such_window(label));
  page_loading_handlers_[label] = std::move(handler);
  return {};
}

// Plays a reload of the page. A window without a handler still counts as success; only an unknown
// label fails.
WindowResult<void> MemoryWindowSystem::load_page_again(const std::string& label) {
  std::function<void()> handler;
  {
    std::lock_guard hold(mutex_);
    if (windows_.count(label) == 0) return fail(no_such_window(label));
    auto found = page_loading_handlers_.find(label);
    if (found != page_loading_handlers_.end()) handler = found->second;
  }
  // Outside the lock: the handler may ask about the windows.
  if (handler) handler();
  return {};
}

WindowResult<bool> MemoryWindowSystem::is_visible(const std::string& label) {
  return with_window<bool>(label, [](Window& w) -> WindowResult<bool> { return w.visible; });
}

WindowResult<PhysicalPoint> MemoryWindowSystem::outer_position(const std::string& label) {
  return with_window<PhysicalPoint>(label, [](Window& w) -> WindowResult<PhysicalPoint> { return w.position; });
}

WindowResult<PhysicalSize> MemoryWindowSystem::outer_size(const std::string& label) {
  return with_window<PhysicalSize>(label, [this](Window& w) -> WindowResult<PhysicalSize> {
    PhysicalSize size = physical(w.size, w.scale);
    // The title bar's height is in physical pixels, so it is added after scaling. With a bar of
    // 56, a 400 by 300 window at scale 2 measures 800 by 656, and a panel of that size 800 by 600.
    if (!w.panel) size.height += title_bar_;
    return size;
  });
}

WindowResult<PhysicalSize> MemoryWindowSystem::inner_size(const std::string& label) {
  return with_window<PhysicalSize>(label,
                                   [](Window& w) -> WindowResult<PhysicalSize> { return physical(w.size, w.scale); });
}

WindowResult<double> MemoryWindowSystem::scale_factor(const std::string& label) {
  return with_window<double>(label, [](Window& w) -> WindowResult<double> { return w.scale; });
}

// Goes by the window's top left corner alone and takes the first monitor that holds it. A corner
// outside all monitors is a success with an empty value, unlike an unknown label, which fails.
WindowResult<std::optional<Monitor>> MemoryWindowSystem::current_monitor(const std::string& label) {
  std::lock_guard hold(mutex_);
  auto found = windows_.find(label);
  if (found == windows_.end()) return fail(no_such_window(label));
  for (const Monitor& monitor : monitors_) {
    if (contains(monitor.frame, found->second.position)) return std::optional<Monitor>(monitor);
  }
  return std::optional<Monitor>();
}

WindowResult<void> MemoryWindowSystem::set_size(const std::string& label, LogicalSize size) {
  bool changed = false;
  auto set = with_window<void>(label, [size, &changed](Window& w) -> WindowResult<void> {
    // Stays false for an unknown label, as the task never runs, so a failed call tells nobody.
    changed = w.size != size;
    w.size = size;
    return {};
  });
  if (changed) tell_next_change();
  return set;
}

WindowResult<void> MemoryWindowSystem::set_position(const std::string& label, PhysicalPoint position) {
  bool changed = false;
  auto set = with_window<void>(label, [position, &changed](Window& w) -> WindowResult<void> {
    changed = w.position != position;
    w.position = position;
    return {};
  });
  if (changed) tell_next_change();
  return set;
}

// Only counts the request; the position stays as it was.
WindowResult<void> MemoryWindowSystem::start_user_move(const std::string& label) {
  return with_window<void>(label, [](Window& w) -> WindowResult<void> {
    ++w.user_moves;
    return {};
  });
}

}  // namespace tovlane::desktop

namespace tovlane::desktop {

// Calling this again replaces the level and the key handler and counts one more conversion. From
// here on outer_size() leaves out the title bar.
WindowResult<void> MemoryWindowSystem::make_panel(const std::string& label, PanelLevel level, KeyHandler on_key) {
  std::lock_guard hold(mutex_);
  auto found = windows_.find(label);
  if (found == windows_.end()) return fail(no_such_window(label));
  found->second.panel = level;
  ++found->second.conversions;
  key_handlers_[label] = std::move(on_key);
  return {};
}

bool MemoryWindowSystem::is_panel(const std::string& label) {
  std::lock_guard hold(mutex_);
  auto found = windows_.find(label);
  return found != windows_.end() && found->second.panel;
}

void MemoryWindowSystem::set_panel_frame(const std::string& label, LogicalRect frame) {
  {
    std::lock_guard hold(mutex_);
    auto found = windows_.find(label);
    if (found == windows_.end() || !found->second.panel) return;
    Window& w = found->second;
    // The position is kept in physical pixels but the size in logical units, so only the position
    // is converted before the comparison.
    const PhysicalPoint position{to_physical(frame.x, w.scale), to_physical(frame.y, w.scale)};
    const LogicalSize size{frame.width, frame.height};
    if (w.position == position && w.size == size) return;
    w.position = position;
    w.size = size;
  }
  tell_next_change();
}

void MemoryWindowSystem::show_panel(const std::string& label) {
  {
    std::lock_guard hold(mutex_);
    auto found = windows_.find(label);
    if (found == windows_.end() || !found->second.panel) return;
    // A panel shown already keeps its place in the stacking order.
    if (found->second.visible) return;
    found->second.visible = true;
    // Counts changes from hidden to shown, so two calls in a row raise the panel once.
    ++found->second.raised;
  }
  tell_shown_or_hidden();
}

// A plain window with the focus is not key in this sense; only panels count.
bool MemoryWindowSystem::is_key(const std::string& label) {
  std::lock_guard hold(mutex_);
  auto found = windows_.find(label);
  return found != windows_.end() && found->second.panel && found->second.focused;
}

// The check has its own lock scope because activate() takes the lock again. An unknown label, a
// plain window or a hidden panel leaves the focus where it is.
void MemoryWindowSystem::make_key(const std::string& label) {
  {
    std::lock_guard hold(mutex_);
    auto found = windows_.find(label);
    // Focus never shows a hidden panel.
    if (found == windows_.end() || !found->second.panel || !found->second.visible) return;
  }
  activate(label);
}

}  // namespace tovlane::desktop
