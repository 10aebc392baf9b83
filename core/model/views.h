#pragma once
// The view records the pages receive (and never send back): an item with its
// pin flag, one entry of the context list, and the whole panel state. Each is
// written as compact JSON with every key, absent values as null.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/json_writer.h"
#include "core/base/uuid.h"
#include "core/model/records.h"
#include "core/model/schedule_window.h"

namespace tovlane::model {

// Written flat: the item's twelve keys in their own order, then `pinned`.
struct ShownItem {
  Item item;
  bool pinned = false;  // pinned on this computer

  bool operator==(const ShownItem&) const = default;
};

struct ContextView {
  std::optional<Uuid> id;  // absent = the default context
  std::string name;
  std::string colour;
  std::vector<schedule::Window> schedule;      // always empty for the default context
  std::optional<std::uint32_t> nudge_minutes;  // nudgeMinutes; absent = none of its own

  // The entry of a context, and the default context's entry.
  static ContextView of(const Context& context);
  static ContextView of_default(const Preferences& preferences);

  bool operator==(const ContextView&) const = default;
};

struct Snapshot {
  std::vector<ShownItem> items;      // awake open items of the active context, rank order
  std::vector<Item> snoozed;         // its snoozed open items, soonest to wake first
  std::uint64_t completed_count = 0; // completedCount
  std::vector<ContextView> contexts; // the default context first, then the live ones
  std::optional<Uuid> active_context_id;  // activeContextId; absent = the default context
  bool switched_by_hand = false;          // switchedByHand
  std::uint32_t default_nudge_minutes = 15;  // defaultNudgeMinutes
  bool nudge_sound = true;                   // nudgeSound
  NewItems new_items;                        // newItems

  bool operator==(const Snapshot&) const = default;
};

void write(json::Writer& writer, const ShownItem& shown);
void write(json::Writer& writer, const ContextView& view);
void write(json::Writer& writer, const Snapshot& snapshot);

std::string serialize(const ShownItem& shown);
std::string serialize(const ContextView& view);
// The complete reply text of the `snapshot` command.
std::string serialize(const Snapshot& snapshot);

}  // namespace tovlane::model
