/*
 * Keeps the panel's anchor on disk and in memory, along with the short-lived state used to judge
 * moves of the panel. `load` reads the file once and builds the object; afterwards the getters
 * answer from memory and `save` updates both. `record_placement` and `extend_drag` set deadlines
 * on one monotonic clock, which `in_quiet_window` and `is_dragging` compare with the present.
 */
#include "desktop/window/placement.h"

#include <charconv>

#include "desktop/framework/atomic_file.h"
#include "desktop/window/anchor_file.h"

namespace tovlane::desktop::window {

std::string monitor_key(const std::vector<Monitor>& monitors) {
  std::string key;
  for (const Monitor& m : monitors) {
    // Each entry holds at least "@", so the key is empty only before the first monitor.
    if (!key.empty()) key += ';';
    char scale[32];
    auto written = std::to_chars(scale, scale + sizeof scale, m.scale);  // shortest round trip: "2", "1.5"
    // `to_chars` writes no terminator, so `written.ptr` marks where the scale ends.
    key += m.name.value_or("") + "@" + std::to_string(m.frame.position.x) + "," + std::to_string(m.frame.position.y) +
           " " + std::to_string(m.frame.size.width) + "x" + std::to_string(m.frame.size.height) + " " +
           std::string(scale, written.ptr);
  }
  return key;
}

Expected<std::shared_ptr<Placement>, std::string> Placement::load(App& app) {
  auto dir = app.data_dir();
  if (!dir.ok()) return fail(dir.error());
  std::filesystem::path path = *dir / kAnchorFileName;
  Anchor anchor;
  if (std::optional<std::string> text = read_whole_file(path)) anchor = read_anchor_file(*text).value_or(Anchor{});
  return std::make_shared<Placement>(std::move(path), std::move(anchor), app.monotonic_clock());
}

// Both deadlines start at the present and are compared with a strict "<", so neither window is
// open at first.
Placement::Placement(std::filesystem::path path, Anchor anchor, MonotonicClock& clock)
    : clock_(clock),
      path_(std::move(path)),
      anchor_(std::move(anchor)),
      quiet_until_(clock.now()),
      drag_until_(clock.now()) {}

void Placement::save(const Anchor& anchor) {
  // A failed write keeps the old file; the running program goes on with the
  // new anchor either way.
  (void)write_file_atomically(path_, anchor_file_text(anchor));
  anchor_.set(anchor);
}

void Placement::record_placement(PhysicalPoint position) {
  last_placed_.set(position);
  quiet_until_.set(clock_.now() + kQuietWindow);
}

}  // namespace tovlane::desktop::window

namespace tovlane::desktop::window {

bool Placement::in_quiet_window() const { return clock_.now() < quiet_until_.get(); }

// Counted from now, not added to the old deadline: calls at 0 and 1000 ms end the drag at 2500 ms.
void Placement::extend_drag() { drag_until_.set(clock_.now() + kDragWindow); }

bool Placement::is_dragging() const { return clock_.now() < drag_until_.get(); }

bool Placement::see_position(PhysicalPoint position) {
  const std::optional<PhysicalPoint> previous = last_seen_.exchange(position);
  return previous && *previous != position;
}

bool Placement::monitors_changed(const std::vector<Monitor>& monitors) {
  std::string key = monitor_key(monitors);
  // An empty monitor list gives the key "", which still counts as recorded, so a monitor appearing
  // later is a change.
  const std::optional<std::string> previous = monitor_key_.exchange(key);
  return previous && *previous != key;
}

}  // namespace tovlane::desktop::window
