/*
 * Builds the Nudges submenu, turns a clicked id into an action for the caller to carry out, and
 * draws random due times. One table of intervals feeds both the items and the id mapping, so the
 * two agree. Marks are first stored under a mutex and then put on the items by the main thread;
 * restoring repeats only the second half. The sound toggle depends on the registered state, so
 * that state has to be registered before its clicks mean anything but off.
 */
#include "desktop/panel/nudges.h"

#include <array>

namespace tovlane::desktop {

namespace {

struct IntervalEntry {
  const char* id;
  std::uint32_t minutes;
  const char* text;
};

// The minutes here are matched against the stored marks too, and the order is the order on screen.
// A new row needs a larger array size.
constexpr std::array<IntervalEntry, 4> kIntervals{{
    {"nudge-off", 0, "Off"},
    {"nudge-15", 15, "About every 15 minutes"},
    {"nudge-30", 30, "About every 30 minutes"},
    {"nudge-60", 60, "About every hour"},
}};

}  // namespace

nlohmann::json nudge_due(bool forced) { return nlohmann::json{{"forced", forced}}; }

Nudges::Nudges(std::vector<IntervalItem> interval_items, std::shared_ptr<MenuItem> current_item,
               std::shared_ptr<MenuItem> sound_item, std::shared_ptr<RandomSource> random,
               std::shared_ptr<SoundPlayer> sound_player)
    : interval_items_(std::move(interval_items)), current_item_(std::move(current_item)),
      sound_item_(std::move(sound_item)), sound_player_(std::move(sound_player)), random_(std::move(random)) {}

// Each draw advances the shared random source, so callers on different threads take turns at it.
std::optional<MonotonicClock::Instant> Nudges::draw_due(std::uint32_t minutes, MonotonicClock& uptime) {
  const MonotonicClock::Instant now = uptime.now();
  std::lock_guard hold(random_mutex_);
  return nudge::next_due(minutes, *random_, now);
}

void Nudges::show_marks(App& app, NudgeMarks marks) {
  {
    std::lock_guard hold(marks_mutex_);
    marks_ = marks;
  }
  // The mutex is let go first because put_marks_on_items locks it again. The lambda holds a bare
  // `this`, so the object must outlive the call.
  app.main_thread().call([this] { put_marks_on_items(); });
}

void Nudges::restore_marks(App& app) {
  app.main_thread().call([this] { put_marks_on_items(); });
}

// Main thread. Reads the marks when it runs, so that of two refreshes close
// together the later one's marks stay on screen.
void Nudges::put_marks_on_items() {
  // A copy, so that no item is touched with the mutex held.
  std::optional<NudgeMarks> marks;
  {
    std::lock_guard hold(marks_mutex_);
    marks = marks_;
  }
  // With no marks stored, each item is unchecked. Marks of 0 minutes check "nudge-off"; 45 minutes
  // match no row and check none.
  for (const IntervalItem& interval : interval_items_)
    interval.item->set_checked(marks && interval.minutes == marks->default_minutes);
  sound_item_->set_checked(marks && marks->sound_on);
}

namespace nudge {

std::optional<MonotonicClock::Instant> next_due(std::uint32_t minutes, RandomSource& random,
                                                MonotonicClock::Instant now) {
  if (minutes == 0) return std::nullopt;
  // A uniform factor in [0.5, 1.5) from 53 random bits.
  const double unit = static_cast<double>(random.next_u64() >> 11) * 0x1.0p-53;
  // For 30 minutes and a unit of 0.25 the factor is 0.75, which gives 1350 seconds, or 22.5
  // minutes.
  const double factor = 0.5 + unit;
  const std::chrono::duration<double> delay(factor * minutes * 60.0);
  return now + std::chrono::duration_cast<MonotonicClock::Instant::duration>(delay);
}

Expected<SubmenuParts, std::string> submenu(App& app, std::shared_ptr<SoundPlayer> sound_player,
                                            std::shared_ptr<RandomSource> random) {
  std::shared_ptr<StatusBar> bar = status_bar_of(app);
  if (!bar) return fail(std::string("The status bar is unavailable."));

  auto current = bar->plain_item("nudge-current", "", false);
  if (!current) return fail(current.error());
  auto heading = bar->plain_item("nudge-heading", "Default interval", false);
  if (!heading) return fail(heading.error());
  std::vector<IntervalItem> intervals;
  for (const IntervalEntry& entry : kIntervals) {
    auto item = bar->check_item(entry.id, entry.text, true, false);
    if (!item) return fail(item.error());
    intervals.push_back({entry.minutes, *item});
  }
  auto sound = bar->check_item("nudge-sound", "Play a sound", true, false);
  if (!sound) return fail(sound.error());
  auto now = bar->plain_item("nudge-now", "Nudge now", true);
  if (!now) return fail(now.error());

  // Filled before `intervals` is moved into Nudges below. The menu and Nudges share the same
  // items, so a mark set through one shows in the other.
  std::vector<MenuEntry> entries{*current, MenuSeparator{}, *heading};
  for (const IntervalItem& interval : intervals) entries.emplace_back(interval.item);
  entries.insert(entries.end(), {MenuSeparator{}, *sound, *now});
  auto menu = bar->submenu("Nudges", std::move(entries));
  if (!menu) return fail(menu.error());

  auto nudges = std::make_shared<Nudges>(std::move(intervals), *current, *sound, std::move(random),
                                         std::move(sound_player));
  return SubmenuParts{*menu, std::move(nudges)};
}

std::optional<NudgeAction> menu_action(App& app, std::string_view id) {
  for (const IntervalEntry& entry : kIntervals)
    if (id == entry.id) return SetInterval{entry.minutes};
  if (id == "nudge-now") return NudgeNow{};
  if (id != "nudge-sound") return std::nullopt;

  std::shared_ptr<Nudges> nudges = app.state().try_state<Nudges>();
  // With no state or a poisoned schedule the present choice is unknown, and the click then means
  // sound off.
  if (!nudges) return SetSound{false};
  auto schedule = nudges->schedule().lock();
  if (!schedule) return SetSound{false};
  // Taken from the schedule, not from the check mark, which the click itself has already flipped.
  return SetSound{!(*schedule)->sound};
}

}  // namespace nudge

}  // namespace tovlane::desktop
