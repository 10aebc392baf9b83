#pragma once
// The nudge state behind the status bar's "Nudges" submenu: its items, the
// check marks in force, and the schedule the nudge thread watches.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/expected.h"
#include "core/base/monotonic_clock.h"
#include "core/base/poisonable_mutex.h"
#include "core/base/random.h"
#include "desktop/framework/app.h"
#include "desktop/framework/status_bar.h"
#include "desktop/panel/sound_player.h"

namespace tovlane::desktop {

// Due times are instants of the uptime clock, which does not run while the
// computer sleeps, so time asleep does not count toward a nudge.
struct NudgeSchedule {
  std::optional<MonotonicClock::Instant> due;  // none: no nudge scheduled
  std::uint32_t minutes = 0;                   // the interval `due` was drawn for
  bool sound = false;
};

// What a click in the Nudges submenu means.
struct SetInterval {
  std::uint32_t minutes = 0;
  bool operator==(const SetInterval&) const = default;
};
struct NudgeNow {
  bool operator==(const NudgeNow&) const = default;
};
struct SetSound {
  bool on = false;
  bool operator==(const SetSound&) const = default;
};
using NudgeAction = std::variant<SetInterval, NudgeNow, SetSound>;

// The payload of "nudge-due".
nlohmann::json nudge_due(bool forced);

struct IntervalItem {
  std::uint32_t minutes;
  std::shared_ptr<MenuItem> item;
};

// The marks the submenu shows for the list: the list-wide interval (no
// interval item is checked when none matches) and the sound.
struct NudgeMarks {
  std::uint32_t default_minutes = 0;
  bool sound_on = false;
  bool operator==(const NudgeMarks&) const = default;
};

class Nudges {
 public:
  Nudges(std::vector<IntervalItem> interval_items, std::shared_ptr<MenuItem> current_item,
         std::shared_ptr<MenuItem> sound_item, std::shared_ptr<RandomSource> random,
         std::shared_ptr<SoundPlayer> sound_player);

  // "nudge-off", "nudge-15", "nudge-30", "nudge-60" with their minutes.
  const std::vector<IntervalItem>& interval_items() const { return interval_items_; }
  MenuItem& current_item() const { return *current_item_; }
  MenuItem& sound_item() const { return *sound_item_; }
  // What a nudge with sound plays on.
  const std::shared_ptr<SoundPlayer>& sound_player() const { return sound_player_; }

  // Poisoned when a holder ends abnormally. Lock order: `Lists` first.
  PoisonableMutex<NudgeSchedule>& schedule() { return schedule_; }

  // A new due time for the interval from the clock's now, or none for 0.
  std::optional<MonotonicClock::Instant> draw_due(std::uint32_t minutes, MonotonicClock& uptime);

  // Shows `marks` and keeps them as the marks in force. Any thread.
  void show_marks(App& app, NudgeMarks marks);
  // Puts the marks in force back: a check item flips itself when clicked,
  // and a click whose action failed must not leave it flipped. Any thread.
  void restore_marks(App& app);

 private:
  void put_marks_on_items();

  std::vector<IntervalItem> interval_items_;
  std::shared_ptr<MenuItem> current_item_;
  std::shared_ptr<MenuItem> sound_item_;
  std::shared_ptr<SoundPlayer> sound_player_;
  PoisonableMutex<NudgeSchedule> schedule_;

  std::mutex random_mutex_;
  std::shared_ptr<RandomSource> random_;  // guarded by random_mutex_

  std::mutex marks_mutex_;
  std::optional<NudgeMarks> marks_;  // guarded by marks_mutex_; none: as made, nothing checked
};

namespace nudge {

// The next due time for `minutes` from `now`: none for 0, else now plus a
// delay drawn uniformly from [0.5, 1.5) times the interval.
std::optional<MonotonicClock::Instant> next_due(std::uint32_t minutes, RandomSource& random,
                                                MonotonicClock::Instant now);

// Builds the "Nudges" submenu and its state; the caller registers the state
// (as Nudges) and puts the submenu into the status bar's menu.
struct SubmenuParts {
  std::shared_ptr<Submenu> submenu;
  std::shared_ptr<Nudges> nudges;
};
Expected<SubmenuParts, std::string> submenu(App& app, std::shared_ptr<SoundPlayer> sound_player,
                                            std::shared_ptr<RandomSource> random = std::make_shared<SystemRandom>());

// The action of a menu id, or none for ids that are not the submenu's
// active items. Changes nothing.
std::optional<NudgeAction> menu_action(App& app, std::string_view id);

}  // namespace nudge

}  // namespace tovlane::desktop
