#pragma once
// The records that make up a list (items with their notes and next actions,
// contexts, preferences) and the two device-local settings (new-item
// placement, usage reporting's memory). Plain values: nothing here reads a
// clock, the database or the network.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/timestamp.h"
#include "core/base/uuid.h"
#include "core/model/schedule_window.h"

namespace tovlane::model {

// Server version of a record the server has not confirmed yet.
inline constexpr std::int64_t kUnconfirmedVersion = -1;

enum class Status { Open, Completed };  // "open", "completed"

enum class Placement { Top, Bottom };  // "top", "bottom"

struct Note {
  Uuid id;
  std::string text;
  Timestamp added_at;  // JSON key addedAt

  bool operator==(const Note&) const = default;
};

// A next action of an item.
struct Action {
  Uuid id;
  std::string text;
  std::string rank;
  bool done = false;

  bool operator==(const Action&) const = default;
};

struct Item {
  Uuid id;
  std::optional<Uuid> context_id;  // contextId; absent = the default context
  std::string title;
  std::optional<std::string> description;
  std::string rank;
  Status status = Status::Open;
  std::optional<Timestamp> snoozed_until;  // snoozedUntil
  std::vector<Note> notes;                 // in the order added
  std::vector<Action> actions;             // in rank order
  std::optional<Timestamp> completed_at;   // completedAt
  bool removed = false;
  std::int64_t version = kUnconfirmedVersion;

  bool operator==(const Item&) const = default;
};

// A user context. It has no JSON form of its own (the pages get a view of it;
// the store keeps it as a row with a JSON schedule column).
struct Context {
  Uuid id;
  std::string name;
  std::string colour;  // a palette name (palette.h)
  std::vector<schedule::Window> schedule;
  std::optional<std::uint32_t> nudge_minutes;  // absent = the list-wide interval
  std::int64_t version = kUnconfirmedVersion;
  bool removed = false;

  bool operator==(const Context&) const = default;
};

// The context chosen by hand.
struct ContextSwitch {
  std::optional<Uuid> context_id;  // contextId; absent = the default context
  std::optional<Timestamp> until;  // absent = until cleared

  bool operator==(const ContextSwitch&) const = default;
};

struct Preferences {
  std::string default_context_name = "Home";
  std::string default_context_colour = "orange";
  std::optional<std::uint32_t> default_context_nudge_minutes;
  std::uint32_t nudge_minutes = 15;
  bool nudge_sound = true;
  std::optional<ContextSwitch> context_switch;
  std::int64_t version = kUnconfirmedVersion;

  // The preferences of a list that has none stored.
  static Preferences defaults() { return Preferences(); }

  bool operator==(const Preferences&) const = default;
};

// Device setting: where new items go. The default is the never-stored value.
struct NewItems {
  Placement placement = Placement::Bottom;
  bool pinned = false;

  bool operator==(const NewItems&) const = default;
};

// Device setting: usage reporting's memory. The default is the never-stored
// value, and fills every key missing from a stored one.
struct Usage {
  bool share = true;
  std::optional<Date> last_day_used;      // lastDayUsed
  std::optional<std::string> last_version;  // lastVersion

  // Records `version` as the running version; true when a different version
  // (compared byte by byte) was recorded before.
  bool note_version(std::string_view version);

  bool operator==(const Usage&) const = default;
};

// "open" / "completed", "top" / "bottom".
std::string_view to_string(Status status);
std::string_view to_string(Placement placement);

}  // namespace tovlane::model
